#include "scenes/level_table.h"

namespace scenes {

using kit::Weather;

const std::array<LevelRow, kLevelTableSize>& levelTable() {
  // Prices: level 2 is within the 250 of the first launch; each later one costs a few runs'
  // rewards more than the one before, so the shop opens as the player finishes levels.
  // weather, ZamanEniyi, NormalZaman, EnIyiPara, OrtaPara, EnKotuPara, price, ScoreTablo, seed,
  // length (m), difficulty
  static const std::array<LevelRow, kLevelTableSize> rows = {{
      {Weather::Sunny, 52, 65, 150, 100, 50, 0, "CgkIt9rv3lYQEAIQ01", 1000u, 620, 0.00f},         // 1
      {Weather::Sunny, 58, 72, 175, 120, 60, 150, "CgkIt9rv3lYQEAIQ02", 1037u, 690, 0.05f},       // 2
      {Weather::Night, 64, 79, 200, 140, 70, 260, "CgkIt9rv3lYQEAIQ03", 1074u, 760, 0.10f},       // 3
      {Weather::Rain, 70, 87, 225, 160, 80, 390, "CgkIt9rv3lYQEAIQ04", 1111u, 830, 0.15f},        // 4
      {Weather::Snow, 76, 94, 250, 180, 90, 540, "CgkIt9rv3lYQEAIQ05", 1148u, 900, 0.20f},        // 5
      {Weather::Snow, 82, 101, 275, 200, 100, 710, "CgkIt9rv3lYQEAIQ06", 1185u, 970, 0.25f},      // 6
      {Weather::Snow, 88, 109, 300, 220, 110, 900, "CgkIt9rv3lYQEAIQ07", 1222u, 1040, 0.30f},     // 7
      {Weather::Night, 94, 116, 325, 240, 120, 1110, "CgkIt9rv3lYQEAIQ08", 1259u, 1110, 0.35f},   // 8
      {Weather::Night, 100, 123, 350, 260, 130, 1340, "CgkIt9rv3lYQEAIQ09", 1296u, 1180, 0.40f},  // 9
      {Weather::Night, 106, 131, 375, 280, 140, 1590, "CgkIt9rv3lYQEAIQ10", 1333u, 1250, 0.45f},  // 10
      {Weather::Rain, 112, 138, 400, 300, 150, 1860, "CgkIt9rv3lYQEAIQ11", 1370u, 1320, 0.50f},   // 11
      {Weather::Sunny, 118, 145, 425, 320, 160, 2150, "CgkIt9rv3lYQEAIQ12", 1407u, 1390, 0.55f},  // 12
      {Weather::Sunny, 123, 153, 450, 340, 170, 2460, "CgkIt9rv3lYQEAIQ13", 1444u, 1460, 0.60f},  // 13
      {Weather::Rain, 129, 160, 475, 360, 180, 2790, "CgkIt9rv3lYQEAIQ14", 1481u, 1530, 0.65f},   // 14
      {Weather::Night, 135, 167, 500, 380, 190, 3140, "CgkIt9rv3lYQEAIQ15", 1518u, 1600, 0.70f},  // 15
      {Weather::Rain, 141, 175, 525, 400, 200, 3510, "CgkIt9rv3lYQEAIQ16", 1555u, 1670, 0.75f},   // 16
      {Weather::Night, 147, 182, 550, 420, 210, 3900, "CgkIt9rv3lYQEAIQ17", 1592u, 1740, 0.80f},  // 17
      {Weather::Night, 153, 189, 575, 440, 220, 4310, "CgkIt9rv3lYQEAIQ18", 1629u, 1810, 0.85f},  // 18
      {Weather::Snow, 159, 197, 600, 460, 230, 4740, "CgkIt9rv3lYQEAIQ19", 1666u, 1880, 0.90f},   // 19
      {Weather::Sunny, 165, 204, 625, 480, 240, 5190, "CgkIt9rv3lYQEAIQ20", 1703u, 1950, 0.95f},  // 20
      {Weather::Sunny, 171, 211, 650, 500, 250, 5660, "CgkIt9rv3lYQEAIQ21", 1740u, 2020, 1.00f},  // 21
  }};
  return rows;
}

}  // namespace scenes
