#pragma once

// The leaderboard identifiers a server offers when its operator configures none
// (trelvan-services --boards FILE), 18 characters each: one per single-player level,
// "CgkIt9rv3lYQEAIQ01" for level 1 to "CgkIt9rv3lYQEAIQ21" for level 21, then the online race
// track's "CgkIt9rv3lYQEAIQ22". The game's level table and race track name the same
// identifiers (a test holds the two together).

#include <cstdio>
#include <string>
#include <vector>

namespace protocol {

inline constexpr int kLevelBoards = 21;

inline std::string levelBoardId(int level) {
  char id[24];
  std::snprintf(id, sizeof id, "CgkIt9rv3lYQEAIQ%02d", level);
  return id;
}

// The race track's board, numbered on after the levels'.
inline std::string raceBoardId() { return levelBoardId(kLevelBoards + 1); }

// The levels' boards in level order, then the race track's.
inline std::vector<std::string> defaultBoardIds() {
  std::vector<std::string> ids;
  for (int level = 1; level <= kLevelBoards; ++level) ids.push_back(levelBoardId(level));
  ids.push_back(raceBoardId());
  return ids;
}

}  // namespace protocol
