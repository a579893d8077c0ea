#pragma once
// The level table: one row per single-player level, index 0 to 20 (level index i is scene
// i + 1). A row is the data of a level: its weather (the one the level selector's signs show),
// what its finish pays and for which times, its price in the shop, its leaderboard, and the
// seed, length and difficulty from which the level builder makes its track.
//
// Time limits are calibrated against the autopilot's ride of each track: its time earns
// OrtaPara, a rider faster than ZamanEniyi earns EnIyiPara.

#include <array>
#include <cstdint>

#include "scenes/kit/look.h"

namespace scenes {

// The stretch a level is remembered by, about the middle of its line (level_character.h).
enum class LevelStretch {
  Meadow,        // a long calm straight through open meadow
  Lakeside,      // a flat run along a lake's shore
  ForestTunnel,  // pines shoulder to shoulder either side
  GorgeBridge,   // a plank bridge over a gorge
  Ridge,         // along a crest, the ground falling away either side
  JumpLine,      // three kickers in a row
  DropOffs,      // three ledges down a steep face
  RockGarden,    // a steep descent over rocks on the dirt
  Switchbacks,   // five tight bends down a steep face
};
// The make of the dirt (its colour over the weather's).
enum class LevelSurface { Loam, Gravel, RedEarth, Sand, Mud };
// What stands off the line to be seen from it (two each: this one and a second).
enum class LevelLandmark { Tower, Cabin, Stones };

struct LevelRow {
  kit::Weather weather;
  float ZamanEniyi;        // s: a faster run earns EnIyiPara
  float NormalZaman;       // s: a faster run earns OrtaPara; slower ones EnKotuPara
  int EnIyiPara;           // money
  int OrtaPara;            // money
  int EnKotuPara;          // money
  int price;               // money to unlock; 0 for the first level, which is always open
  const char* ScoreTablo;  // leaderboard identifier, 18 characters
  uint32_t seed;           // the track's shape and scenery
  float length;            // m of track from the start to the finish gate
  float difficulty;        // 0 (easy) .. 1 (hardest): tighter curves, narrower dirt, more obstacles
  LevelStretch stretch = LevelStretch::Meadow;
  LevelSurface surface = LevelSurface::Loam;
  float width = 1;  // times the dirt's width for the difficulty, 0.6..1.5
  LevelLandmark landmark = LevelLandmark::Tower;
};

inline constexpr int kLevelTableSize = 21;

// The rows, index 0 to 20.
const std::array<LevelRow, kLevelTableSize>& levelTable();

// The online race track's row (scene 22): no rewards or price, a board of its own.
const LevelRow& raceTrackRow();

}  // namespace scenes
