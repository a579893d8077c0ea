// The level table as the shop, the finish and the level selector rely on it, and the tracks
// that the builder plans from it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/resources/resources.h"
#include "platform/resources/string_table.h"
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

// The time limits come from the human rider model's rides (scripts/human-rides stores them in
// human_rides.txt: level, run, time, falls): the best reward for the fastest clean run, the
// middle one for the middle run (falls included) with 5 % to spare, each rounded up to the
// next second. An unfinished run counts as the slowest.
TEST(LevelTable, TimeLimitsFollowTheHumanRides) {
  const char* assets = std::getenv("TRELVAN_ASSET_DIR");
  ASSERT_NE(assets, nullptr);
  std::ifstream in(std::filesystem::path(assets).parent_path() / "tests" / "level" / "human_rides.txt");
  ASSERT_TRUE(in.is_open());
  std::map<int, std::vector<std::pair<float, int>>> rides;
  int level = 0, run = 0, falls = 0;
  float time = 0;
  while (in >> level >> run >> time >> falls) rides[level].push_back({falls >= 99 ? 1e9f : time, falls});
  ASSERT_EQ(rides.size(), size_t(scenes::kLevelTableSize));
  for (auto& [n, r] : rides) {
    ASSERT_GE(r.size(), 3u) << n;
    std::sort(r.begin(), r.end());
    float fastestClean = 1e9f;
    for (auto [t, f] : r)
      if (f == 0) fastestClean = std::min(fastestClean, t);
    ASSERT_LT(fastestClean, 1e9f) << "level " << n << ": no clean run";
    const size_t k = r.size();
    const float middle = k % 2 ? r[k / 2].first : (r[k / 2 - 1].first + r[k / 2].first) / 2;
    const scenes::LevelRow& row = scenes::levelTable()[size_t(n - 1)];
    EXPECT_EQ(row.ZamanEniyi, std::floor(fastestClean) + 1) << "level " << n;
    EXPECT_EQ(row.NormalZaman, std::floor(middle * 1.05f) + 1) << "level " << n;
  }
}

TEST(LevelTable, EveryLevelHasItsOwnNameInEveryLanguage) {
  const char* dir = std::getenv("TRELVAN_ASSET_DIR");
  ASSERT_NE(dir, nullptr);
  platform::Resources resources{{dir}};
  for (const char* language :
       {"TR", "English", "French", "German", "Arabic", "Spanish", "Chinese", "Porteguese", "Russian"}) {
    const platform::StringTable table(resources, "", language);
    std::set<std::string> names;
    for (int n = 1; n <= scenes::kLevelTableSize; ++n) {
      const std::string name = table.get("level.name." + std::to_string(n));
      EXPECT_FALSE(name.empty()) << language << " " << n;
      names.insert(name);
    }
    EXPECT_EQ(names.size(), size_t(scenes::kLevelTableSize)) << language << ": two levels share a name";
  }
}

TEST(LevelPlan, EachStretchShapesItsLevel) {
  // What a player meets on the way: the stretch's own features, and real jumps where they
  // are one: a lip over a step-down whose landing ends lower than it began.
  using K = scenes::LevelFeature::Kind;
  for (int i = 0; i < scenes::kLevelTableSize; ++i) {
    const scenes::LevelRow& row = scenes::levelTable()[size_t(i)];
    const scenes::LevelPlan plan = scenes::planLevel(row);
    auto count = [&](K k) {
      int n = 0;
      for (const auto& f : plan.features) n += f.kind == k;
      return n;
    };
    switch (row.stretch) {
      case scenes::LevelStretch::Lakeside:
        EXPECT_EQ(count(K::Lake), 1) << i;
        break;
      case scenes::LevelStretch::ForestTunnel:
        EXPECT_EQ(count(K::Tunnel), 1) << i;
        break;
      case scenes::LevelStretch::GorgeBridge:
        EXPECT_EQ(count(K::Bridge), 1) << i;
        break;
      case scenes::LevelStretch::Ridge:
        EXPECT_EQ(count(K::Ridge), 1) << i;
        break;
      case scenes::LevelStretch::JumpLine:
        EXPECT_GE(count(K::Kicker), 3) << i;
        break;
      case scenes::LevelStretch::DropOffs:
        EXPECT_EQ(count(K::Drop), 3) << i;
        break;
      case scenes::LevelStretch::RockGarden:
        EXPECT_EQ(count(K::TrackRocks), 1) << i;
        break;
      default:
        break;
    }
    const scenes::kit::Track track(plan.shape);
    for (const auto& f : plan.features) {
      if (f.kind != K::Kicker) continue;
      const float base = track.at(f.from).centre.y,
                  lip = track.at(f.from + 2 * f.size / std::sqrt(2 * f.size * 0.045f)).centre.y;
      EXPECT_GT(lip, base - 0.5f) << "a kicker rises (level " << i + 1 << ")";
      EXPECT_LT(track.at(f.to).centre.y, base - 4) << "a step-down (level " << i + 1 << ")";
    }
  }
}

}  // namespace
