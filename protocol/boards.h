#pragma once

// The leaderboard identifiers a server offers when its operator configures none
// (trelvan-services --boards FILE): one per single-player level, 18 characters each,
// "CgkIt9rv3lYQEAIQ01" for level 1 to "CgkIt9rv3lYQEAIQ21" for level 21. The game's level table
// names the same identifiers (a test holds the two together).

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

inline std::vector<std::string> defaultBoardIds() {
  std::vector<std::string> ids;
  for (int level = 1; level <= kLevelBoards; ++level) ids.push_back(levelBoardId(level));
  return ids;
}

}  // namespace protocol
