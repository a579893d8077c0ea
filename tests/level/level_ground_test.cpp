// The ground of every level lies under its dirt: wherever the dirt ribbon is drawn, the terrain
// drawn at the same detail distance is lower, so no grass shows through the track.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/core/heightfield.h"
#include "platform/render/mesh.h"
#include "scenes/kit/kit.h"
#include "scenes/level_scene.h"
#include "scenes/level_table.h"

namespace {

using platform::Vec3;
using namespace scenes;

struct Worst {
  float excess = -1e9f;  // m the ground rises above the dirt (negative: below it)
  Vec3 at{};
  int over = 0;  // samples where the ground is not below the dirt
};

// Walks every triangle of `dirt`: its corners, edge midpoints and centre, and every sample of
// the ground that falls inside it (where the ground's own triangles bend), comparing the
// ground at detail `level` with the dirt there.
Worst groundAgainstDirt(const platform::Heightfield& hf, const platform::Mesh& dirt, int level, float margin) {
  Worst w;
  auto check = [&](Vec3 p) {
    const float excess = kit::groundDrawn(hf, p.x, p.z, level) - p.y;
    if (excess > -margin) ++w.over;
    if (excess > w.excess) w.excess = excess, w.at = p;
  };
  const float cx = hf.cellX(), cz = hf.cellZ();
  for (size_t t = 0; t + 2 < dirt.indices.size(); t += 3) {
    const Vec3 a = dirt.positions[dirt.indices[t]], b = dirt.positions[dirt.indices[t + 1]],
               c = dirt.positions[dirt.indices[t + 2]];
    for (Vec3 p : {a, b, c, (a + b) * 0.5f, (b + c) * 0.5f, (c + a) * 0.5f, (a + b + c) / 3.0f}) check(p);
    // Ground samples inside the triangle (seen from above), the dirt's height there by its plane.
    const float det = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
    if (std::fabs(det) < 1e-6f) continue;
    const int x0 = int(std::ceil((std::min({a.x, b.x, c.x}) - hf.origin.x) / cx)),
              x1 = int(std::floor((std::max({a.x, b.x, c.x}) - hf.origin.x) / cx));
    const int z0 = int(std::ceil((std::min({a.z, b.z, c.z}) - hf.origin.z) / cz)),
              z1 = int(std::floor((std::max({a.z, b.z, c.z}) - hf.origin.z) / cz));
    for (int iz = z0; iz <= z1; ++iz)
      for (int ix = x0; ix <= x1; ++ix) {
        const float x = hf.origin.x + float(ix) * cx, z = hf.origin.z + float(iz) * cz;
        const float u = ((x - a.x) * (c.z - a.z) - (c.x - a.x) * (z - a.z)) / det;
        const float v = ((b.x - a.x) * (z - a.z) - (x - a.x) * (b.z - a.z)) / det;
        if (u < 0 || v < 0 || u + v > 1) continue;
        check({x, a.y + (b.y - a.y) * u + (c.y - a.y) * v, z});
      }
  }
  return w;
}

// The drawn pairs: near, the fine ground under the fine dirt; from 70 m the coarse ground,
// still under the fine dirt up to 100 m.
TEST(LevelGround, LiesUnderTheWholeDirtRibbonOfEveryLevel) {
  struct Pair {
    const char* what;
    int level, every, columns;
    float margin;  // m the ground must lie below the dirt
  } pairs[] = {{"fine ground under the dirt", 0, 1, 13, 0.01f}, {"coarse ground under the dirt", 1, 1, 13, 0.01f}};
  for (int i = 0; i < kLevelTableSize; ++i) {
    const LevelRow& row = levelTable()[size_t(i)];
    const LevelPlan plan = planLevel(row);
    const kit::Track track(plan.shape);
    const auto hf = levelGround(track, row.seed, 2.5f, 75, &plan);
    const kit::Palette& palette = kit::weatherLook(row.weather).palette;
    for (const Pair& p : pairs) {
      const auto dirt = kit::dirtRibbon(track, palette, levelSurface(plan), p.every, p.columns);
      const Worst w = groundAgainstDirt(*hf, *dirt, p.level, p.margin);
      const auto pr = track.project(w.at);
      EXPECT_EQ(w.over, 0) << "level " << i + 1 << ", " << p.what << ": up to " << w.excess << " m above, at "
                           << pr.distance << " m along, " << pr.lateral << " m across";
    }
  }
}

}  // namespace
