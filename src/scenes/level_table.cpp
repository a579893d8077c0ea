#include "scenes/level_table.h"

namespace scenes {

using kit::Weather;

const std::array<LevelRow, kLevelTableSize>& levelTable() {
  // Time limits, from the human rider model's rides (--autopilot human, six runs a level:
  // scripts/human-rides, stored in tests/level/human_rides.txt and summed up on each row): a
  // clean, fast run earns EnIyiPara: ZamanEniyi is the fastest run without a fall, rounded up
  // to the next second; an average run earns OrtaPara: NormalZaman is the middle run (falls
  // included) with 5 % to spare, rounded up; slower ones earn EnKotuPara.
  // Prices: level 2 is within the 250 of the first launch; each later one costs a few runs'
  // rewards more than the one before, so the shop opens as the player finishes levels.
  // weather, ZamanEniyi, NormalZaman, EnIyiPara, OrtaPara, EnKotuPara, price, ScoreTablo, seed,
  // length (m), difficulty, stretch, surface, width, landmark. The difficulty rises over the 21
  // with calmer levels between (5, 9, 13, 17, 20).
  static const std::array<LevelRow, kLevelTableSize> rows = {{
      // 1 Meadow Run (human rides: fastest clean 48.3 s, middle 54.6 s of 6, 0 with a fall)
      {Weather::Sunny, 49, 58, 150, 100, 50, 0, "CgkIt9rv3lYQEAIQ01", 1000u, 620, 0.00f, LevelStretch::Meadow,
       LevelSurface::Loam, 1.35f, LevelLandmark::Cabin},
      // 2 Lakeside Trail (human rides: fastest clean 58.4 s, middle 61.2 s of 6, 0 with a fall)
      {Weather::Sunny, 59, 65, 175, 120, 60, 150, "CgkIt9rv3lYQEAIQ02", 1037u, 690, 0.06f, LevelStretch::Lakeside,
       LevelSurface::Sand, 1.20f, LevelLandmark::Tower},
      // 3 Lantern Woods (human rides: fastest clean 58.1 s, middle 66.9 s of 6, 0 with a fall)
      {Weather::Night, 59, 71, 200, 140, 70, 260, "CgkIt9rv3lYQEAIQ03", 1074u, 760, 0.12f, LevelStretch::ForestTunnel,
       LevelSurface::Loam, 1.00f, LevelLandmark::Cabin},
      // 4 Gorge Bridge (human rides: fastest clean 63.0 s, middle 71.4 s of 6, 0 with a fall)
      {Weather::Rain, 64, 75, 225, 160, 80, 390, "CgkIt9rv3lYQEAIQ04", 1111u, 830, 0.18f, LevelStretch::GorgeBridge,
       LevelSurface::Mud, 1.00f, LevelLandmark::Stones},
      // 5 Frozen Lake (human rides: fastest clean 69.9 s, middle 76.0 s of 6, 0 with a fall)
      {Weather::Snow, 70, 80, 250, 180, 90, 540, "CgkIt9rv3lYQEAIQ05", 1148u, 900, 0.10f, LevelStretch::Lakeside,
       LevelSurface::Gravel, 1.25f, LevelLandmark::Cabin},
      // 6 Pine Tunnel (human rides: fastest clean 73.5 s, middle 85.0 s of 6, 0 with a fall)
      {Weather::Snow, 74, 90, 275, 200, 100, 710, "CgkIt9rv3lYQEAIQ06", 1185u, 970, 0.26f, LevelStretch::ForestTunnel,
       LevelSurface::Loam, 0.90f, LevelLandmark::Tower},
      // 7 Windy Ridge (human rides: fastest clean 80.9 s, middle 88.0 s of 6, 0 with a fall)
      {Weather::Snow, 81, 93, 300, 220, 110, 900, "CgkIt9rv3lYQEAIQ07", 1222u, 1040, 0.32f, LevelStretch::Ridge,
       LevelSurface::Gravel, 1.00f, LevelLandmark::Stones},
      // 8 Night Jumps (human rides: fastest clean 88.3 s, middle 97.5 s of 6, 0 with a fall)
      {Weather::Night, 89, 103, 325, 240, 120, 1110, "CgkIt9rv3lYQEAIQ08", 1259u, 1110, 0.38f, LevelStretch::JumpLine,
       LevelSurface::Loam, 1.10f, LevelLandmark::Tower},
      // 9 Owl Gorge (human rides: fastest clean 88.7 s, middle 100.3 s of 6, 0 with a fall)
      {Weather::Night, 89, 106, 350, 260, 130, 1340, "CgkIt9rv3lYQEAIQ09", 1296u, 1180, 0.30f,
       LevelStretch::GorgeBridge, LevelSurface::Loam, 0.95f, LevelLandmark::Cabin},
      // 10 Stone Steps (human rides: fastest clean 98.4 s, middle 106.8 s of 6, 0 with a fall)
      {Weather::Night, 99, 113, 375, 280, 140, 1590, "CgkIt9rv3lYQEAIQ10", 1333u, 1250, 0.45f, LevelStretch::DropOffs,
       LevelSurface::Gravel, 0.95f, LevelLandmark::Stones},
      // 11 Rock Garden (human rides: fastest clean 101.9 s, middle 113.6 s of 6, 0 with a fall)
      {Weather::Rain, 102, 120, 400, 300, 150, 1860, "CgkIt9rv3lYQEAIQ11", 1370u, 1320, 0.52f, LevelStretch::RockGarden,
       LevelSurface::Mud, 0.90f, LevelLandmark::Tower},
      // 12 Switchback Face (human rides: fastest clean 128.7 s, middle 137.0 s of 6, 0 with a fall)
      {Weather::Sunny, 129, 144, 425, 320, 160, 2150, "CgkIt9rv3lYQEAIQ12", 1407u, 1390, 0.58f,
       LevelStretch::Switchbacks, LevelSurface::RedEarth, 0.90f, LevelLandmark::Cabin},
      // 13 Sunny Shore (human rides: fastest clean 116.4 s, middle 127.2 s of 6, 1 with a fall)
      {Weather::Sunny, 117, 134, 450, 340, 170, 2460, "CgkIt9rv3lYQEAIQ13", 1444u, 1460, 0.42f, LevelStretch::Lakeside,
       LevelSurface::Sand, 1.30f, LevelLandmark::Tower},
      // 14 Muddy Drops (human rides: fastest clean 121.0 s, middle 133.2 s of 6, 0 with a fall)
      {Weather::Rain, 122, 140, 475, 360, 180, 2790, "CgkIt9rv3lYQEAIQ14", 1481u, 1530, 0.64f, LevelStretch::DropOffs,
       LevelSurface::Mud, 0.85f, LevelLandmark::Cabin},
      // 15 Midnight Ridge (human rides: fastest clean 131.7 s, middle 137.1 s of 6, 0 with a fall)
      {Weather::Night, 132, 144, 500, 380, 190, 3140, "CgkIt9rv3lYQEAIQ15", 1518u, 1600, 0.70f, LevelStretch::Ridge,
       LevelSurface::Loam, 0.85f, LevelLandmark::Stones},
      // 16 Storm Gorge (human rides: fastest clean 135.9 s, middle 143.9 s of 6, 0 with a fall)
      {Weather::Rain, 136, 152, 525, 400, 200, 3510, "CgkIt9rv3lYQEAIQ16", 1555u, 1670, 0.76f,
       LevelStretch::GorgeBridge, LevelSurface::Mud, 0.80f, LevelLandmark::Tower},
      // 17 Dark Forest (human rides: fastest clean 138.5 s, middle 154.6 s of 6, 1 with a fall)
      {Weather::Night, 139, 163, 550, 420, 210, 3900, "CgkIt9rv3lYQEAIQ17", 1592u, 1740, 0.66f,
       LevelStretch::ForestTunnel, LevelSurface::Loam, 0.80f, LevelLandmark::Cabin},
      // 18 Lamp Switchbacks (human rides: fastest clean 168.4 s, middle 172.5 s of 6, 0 with a fall)
      {Weather::Night, 169, 182, 575, 440, 220, 4310, "CgkIt9rv3lYQEAIQ18", 1629u, 1810, 0.84f,
       LevelStretch::Switchbacks, LevelSurface::Gravel, 0.80f, LevelLandmark::Tower},
      // 19 Glacier Ridge (human rides: fastest clean 154.1 s, middle 164.3 s of 6, 0 with a fall)
      {Weather::Snow, 155, 173, 600, 460, 230, 4740, "CgkIt9rv3lYQEAIQ19", 1666u, 1880, 0.90f, LevelStretch::Ridge,
       LevelSurface::Gravel, 0.75f, LevelLandmark::Stones},
      // 20 Jump Meadow (human rides: fastest clean 164.9 s, middle 174.1 s of 6, 1 with a fall)
      {Weather::Sunny, 165, 183, 625, 480, 240, 5190, "CgkIt9rv3lYQEAIQ20", 1703u, 1950, 0.78f, LevelStretch::JumpLine,
       LevelSurface::RedEarth, 1.10f, LevelLandmark::Cabin},
      // 21 The Big Descent (human rides: fastest clean 179.4 s, middle 189.0 s of 6, 2 with a fall)
      {Weather::Sunny, 180, 199, 650, 500, 250, 5660, "CgkIt9rv3lYQEAIQ21", 1740u, 2020, 1.00f,
       LevelStretch::RockGarden, LevelSurface::RedEarth, 0.70f, LevelLandmark::Tower},
  }};
  return rows;
}

const LevelRow& raceTrackRow() {
  // A sunny course of its own, the length of a mid-table level.
  static const LevelRow race{Weather::Sunny, 0, 0, 0, 0, 0, 0, "CgkIt9rv3lYQEAIQ22", 2222u, 1100, 0.35f};
  return race;
}

}  // namespace scenes
