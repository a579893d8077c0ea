#include "scenes/level_table.h"

namespace scenes {

using kit::Weather;

const std::array<LevelRow, kLevelTableSize>& levelTable() {
  // Time limits: the autopilot's runs (in brackets, with the buttons and with the joystick) earn
  // OrtaPara; 8 % faster than its best earns EnIyiPara, 12 % slower than its worst EnKotuPara.
  // Prices: level 2 is within the 250 of the first launch; each later one costs a few runs'
  // rewards more than the one before, so the shop opens as the player finishes levels.
  // weather, ZamanEniyi, NormalZaman, EnIyiPara, OrtaPara, EnKotuPara, price, ScoreTablo, seed,
  // length (m), difficulty
  static const std::array<LevelRow, kLevelTableSize> rows = {{
      {Weather::Sunny, 44, 55, 150, 100, 50, 0, "CgkIt9rv3lYQEAIQ01", 1000u, 620, 0.00f},     // 1  (autopilot 48-49 s)
      {Weather::Sunny, 49, 62, 175, 120, 60, 150, "CgkIt9rv3lYQEAIQ02", 1037u, 690, 0.05f},   // 2  (autopilot 54-55 s)
      {Weather::Night, 54, 67, 200, 140, 70, 260, "CgkIt9rv3lYQEAIQ03", 1074u, 760, 0.10f},   // 3  (autopilot 59-60 s)
      {Weather::Rain, 59, 73, 225, 160, 80, 390, "CgkIt9rv3lYQEAIQ04", 1111u, 830, 0.15f},    // 4  (autopilot 64-65 s)
      {Weather::Snow, 64, 80, 250, 180, 90, 540, "CgkIt9rv3lYQEAIQ05", 1148u, 900, 0.20f},    // 5  (autopilot 70-71 s)
      {Weather::Snow, 68, 85, 275, 200, 100, 710, "CgkIt9rv3lYQEAIQ06", 1185u, 970, 0.25f},   // 6  (autopilot 75-75 s)
      {Weather::Snow, 76, 95, 300, 220, 110, 900, "CgkIt9rv3lYQEAIQ07", 1222u, 1040, 0.30f},  // 7  (autopilot 83-85 s)
      {Weather::Night, 81, 101, 325, 240, 120, 1110, "CgkIt9rv3lYQEAIQ08", 1259u, 1110,
       0.35f},  // 8  (autopilot 88-90 s)
      {Weather::Night, 85, 106, 350, 260, 130, 1340, "CgkIt9rv3lYQEAIQ09", 1296u, 1180,
       0.40f},  // 9  (autopilot 93-94 s)
      {Weather::Night, 91, 113, 375, 280, 140, 1590, "CgkIt9rv3lYQEAIQ10", 1333u, 1250,
       0.45f},  // 10  (autopilot 99-100 s)
      {Weather::Rain, 95, 118, 400, 300, 150, 1860, "CgkIt9rv3lYQEAIQ11", 1370u, 1320,
       0.50f},  // 11  (autopilot 104-105 s)
      {Weather::Sunny, 103, 130, 425, 320, 160, 2150, "CgkIt9rv3lYQEAIQ12", 1407u, 1390,
       0.55f},  // 12  (autopilot 113-115 s)
      {Weather::Sunny, 110, 138, 450, 340, 170, 2460, "CgkIt9rv3lYQEAIQ13", 1444u, 1460,
       0.60f},  // 13  (autopilot 120-123 s)
      {Weather::Rain, 114, 143, 475, 360, 180, 2790, "CgkIt9rv3lYQEAIQ14", 1481u, 1530,
       0.65f},  // 14  (autopilot 125-127 s)
      {Weather::Night, 147, 182, 500, 380, 190, 3140, "CgkIt9rv3lYQEAIQ15", 1518u, 1600,
       0.70f},  // 15  (autopilot 160-162 s)
      {Weather::Rain, 139, 187, 525, 400, 200, 3510, "CgkIt9rv3lYQEAIQ16", 1555u, 1670,
       0.75f},  // 16  (autopilot 152-166 s)
      {Weather::Night, 161, 204, 550, 420, 210, 3900, "CgkIt9rv3lYQEAIQ17", 1592u, 1740,
       0.80f},  // 17  (autopilot 175-182 s)
      {Weather::Night, 156, 195, 575, 440, 220, 4310, "CgkIt9rv3lYQEAIQ18", 1629u, 1810,
       0.85f},  // 18  (autopilot 170-173 s)
      {Weather::Snow, 159, 212, 600, 460, 230, 4740, "CgkIt9rv3lYQEAIQ19", 1666u, 1880,
       0.90f},  // 19  (autopilot 173-189 s)
      {Weather::Sunny, 180, 221, 625, 480, 240, 5190, "CgkIt9rv3lYQEAIQ20", 1703u, 1950,
       0.95f},  // 20  (autopilot 196-197 s)
      {Weather::Sunny, 210, 261, 650, 500, 250, 5660, "CgkIt9rv3lYQEAIQ21", 1740u, 2020,
       1.00f},  // 21  (autopilot 229-233 s)
  }};
  return rows;
}

const LevelRow& raceTrackRow() {
  // A sunny course of its own, the length of a mid-table level.
  static const LevelRow race{Weather::Sunny, 0, 0, 0, 0, 0, 0, "CgkIt9rv3lYQEAIQ22", 2222u, 1100, 0.35f};
  return race;
}

}  // namespace scenes
