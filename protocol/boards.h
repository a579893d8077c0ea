#pragma once

// The leaderboard identifiers a server offers when its operator configures none
// (trelvan-services --boards FILE): one per single-player level, "level-01" for level 1 to
// "level-21" for level 21. The game's level table names the same identifiers.

#include <cstdio>
#include <string>
#include <vector>

namespace protocol {

inline constexpr int kLevelBoards = 21;

inline std::string levelBoardId(int level) {
  char id[16];
  std::snprintf(id, sizeof id, "level-%02d", level);
  return id;
}

inline std::vector<std::string> defaultBoardIds() {
  std::vector<std::string> ids;
  for (int level = 1; level <= kLevelBoards; ++level) ids.push_back(levelBoardId(level));
  return ids;
}

}  // namespace protocol
