// Which lamps light a draw, and a static batch's drawn spans sorted out by the lamps that
// reach each of them.

#include <gtest/gtest.h>

#include "platform/render/lamp_runs.h"

using namespace platform;

namespace {

LightData lamp(Vec3 at, float range) {
  LightData l;
  l.position = at;
  l.range = range;
  return l;
}

std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> asTuples(const std::vector<LampRun>& runs) {
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> out;
  for (const LampRun& r : runs) out.emplace_back(r.lamps, r.range.firstIndex, r.range.indexCount);
  return out;
}

}  // namespace

TEST(LampRuns, ALampReachesABoxWhoseNearestPointLiesWithinItsRange) {
  const Bounds box{{0, 0, 0}, {16, 1, 16}};
  EXPECT_EQ(lampsReaching({lamp({8, 3, 8}, 2.5f)}, box), 1u) << "above the box";
  EXPECT_EQ(lampsReaching({lamp({21, 0.5f, 8}, 5)}, box), 0u) << "exactly its range away";
  EXPECT_EQ(lampsReaching({lamp({21, 0.5f, 8}, 5.01f)}, box), 1u);
  EXPECT_EQ(lampsReaching({lamp({20, 4, 20}, 4)}, box), 0u) << "off a corner: 4 m in each of x, y and z";
  EXPECT_EQ(lampsReaching({lamp({40, 0, 8}, 5), lamp({8, 0, 8}, 1), lamp({-3, 0, -3}, 5)}, box), 0b110u);
  EXPECT_EQ(lampsReaching({}, box), 0u);
}

// Five squares in a row, 30 triangles each: a small lamp over the first, a wide one over
// the third reaching the second to the fourth, the fifth reached by neither.
TEST(LampRuns, DrawnSpansGoInRunsOfTheLampsThatReachThem) {
  std::vector<MeshSpan> spans(5);
  for (uint32_t k = 0; k < 5; ++k) {
    spans[k].firstIndex = 90 * k;
    spans[k].indexCount = 90;
    spans[k].bounds = {{16.0f * float(k), 0, 0}, {16.0f * float(k) + 16, 1, 16}};
  }
  const std::vector<LightData> lamps{lamp({8, 2, 8}, 6), lamp({40, 2, 8}, 20)};
  DrawRanges whole;
  whole.reset(1);
  DrawRanges culled;  // the middle square out of view: spans 0-1 and 3-4 drawn
  culled.reset(1);
  culled.first[0] = 0;
  culled.count[0] = 2;
  culled.ranges = {{0, 180}, {270, 180}};
  using Runs = std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>;  // lamps, first index, count
  struct Case {
    const char* name;
    const DrawRanges& parts;
    uint32_t minTriangles;
    Runs want;
  } cases[] = {
      {"drawn whole", whole, 0, {{0, 360, 90}, {1, 0, 90}, {2, 90, 270}}},
      {"culled: the wide lamp's squares on both sides of the gap",
       culled,
       0,
       {{0, 360, 90}, {1, 0, 90}, {2, 90, 90}, {2, 270, 90}}},
      // 30 triangles each for the small lamp and for none: too few for draws of their own.
      {"small sets join the union", whole, 31, {{2, 90, 270}, {3, 0, 90}, {3, 360, 90}}},
      {"every set at its minimum keeps its own", whole, 30, {{0, 360, 90}, {1, 0, 90}, {2, 90, 270}}},
  };
  std::vector<LampRun> runs;
  for (const Case& c : cases) {
    lampRuns(spans, c.parts, 0, lamps, c.minTriangles, runs);
    EXPECT_EQ(asTuples(runs), c.want) << c.name;
  }
  lampRuns(spans, whole, 0, {}, 0, runs);
  EXPECT_EQ(asTuples(runs), (Runs{{0, 0, 450}})) << "no lamps: one run of everything";
}
