#pragma once
// The build indices the level run relies on: 0 the main menu, 1 to 21 the levels (level index
// i is scene i + 1), 22 the online race track.

namespace level {

inline constexpr int kMainMenuScene = 0;
inline constexpr int kOnlineRaceScene = 22;
inline constexpr int kLevelCount = 21;

// Scene of the zero-based level index.
constexpr int sceneOfLevel(int index) { return index + 1; }

}  // namespace level
