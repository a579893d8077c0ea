// The level table as the shop, the finish and the level selector rely on it, and the tracks
// that the builder plans from it.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "scenes/kit/track.h"
#include "scenes/level_scene.h"
#include "scenes/level_table.h"

namespace {

using scenes::kit::Weather;

TEST(LevelTable, WeatherFollowsTheSelectorSigns) {
  // The level selector's sign of each level index.
  const Weather signs[21] = {
      Weather::Sunny, Weather::Sunny, Weather::Night, Weather::Rain,  Weather::Snow,  Weather::Snow,  Weather::Snow,
      Weather::Night, Weather::Night, Weather::Night, Weather::Rain,  Weather::Sunny, Weather::Sunny, Weather::Rain,
      Weather::Night, Weather::Rain,  Weather::Night, Weather::Night, Weather::Snow,  Weather::Sunny, Weather::Sunny};
  for (int i = 0; i < scenes::kLevelTableSize; ++i) EXPECT_EQ(scenes::levelTable()[size_t(i)].weather, signs[i]) << i;
}

TEST(LevelTable, RewardsLimitsPricesAndBoards) {
  std::set<std::string> boards;
  const auto& rows = scenes::levelTable();
  EXPECT_EQ(rows[0].price, 0) << "the first level is free";
  EXPECT_LE(rows[1].price, 250) << "the second is within the first launch's wallet";
  for (size_t i = 0; i < rows.size(); ++i) {
    const scenes::LevelRow& r = rows[i];
    EXPECT_LT(r.ZamanEniyi, r.NormalZaman) << i;
    EXPECT_GT(r.EnIyiPara, r.OrtaPara) << i;
    EXPECT_GT(r.OrtaPara, r.EnKotuPara) << i;
    EXPECT_GT(r.EnKotuPara, 0) << i;
    EXPECT_EQ(std::string(r.ScoreTablo).size(), 18u) << i;
    boards.insert(r.ScoreTablo);
    if (i > 1) {
      EXPECT_GT(r.price, rows[i - 1].price) << i;
      // A level costs more than the best reward of the level before: the player must ride.
      EXPECT_GT(r.price, rows[i - 1].EnIyiPara) << i;
    }
  }
  EXPECT_EQ(boards.size(), rows.size()) << "one leaderboard per level";
}

TEST(LevelPlan, TracksRunDownhillWithCheckpointsEvery20To30SecondsOfRiding) {
  for (int i = 0; i < scenes::kLevelTableSize; ++i) {
    const scenes::LevelRow& row = scenes::levelTable()[size_t(i)];
    const scenes::LevelPlan plan = scenes::planLevel(row);
    const scenes::kit::Track track(plan.shape);
    EXPECT_NEAR(plan.finishAt - plan.runUp, row.length, 1) << i;
    EXPECT_GT(track.length(), plan.finishAt + 40) << "a run-out beyond the finish";
    const float start = track.at(plan.runUp).centre.y, end = track.at(plan.finishAt).centre.y;
    EXPECT_LT(end, start - 0.08f * row.length) << "downhill all the way, " << i;
    // The line never turns back on itself: the ground is built along z.
    for (size_t k = 1; k < plan.shape.points.size(); ++k)
      ASSERT_GT(plan.shape.points[k].position.z, plan.shape.points[k - 1].position.z) << i;
    // About 20 to 30 s at the 35 to 45 km/h of a good line.
    float last = plan.runUp;
    for (float c : plan.checkpoints) {
      EXPECT_GE(c - last, 20 * 35 / 3.6f) << i;
      EXPECT_LE(c - last, 30 * 45 / 3.6f) << i;
      last = c;
    }
    EXPECT_LE(plan.finishAt - last, 30 * 45 / 3.6f + 150) << i;
    // Harder levels carry more to miss.
    if (i == 20) {
      EXPECT_GE(plan.features.size(), 8u);
    }
  }
}

}  // namespace
