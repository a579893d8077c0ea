// Rain streaks and snow flakes are cards that turn to the camera: each must keep the card's
// front winding (counter-clockwise in across-and-up, or the renderer culls it and the
// weather is gone), be lit from the camera's side, and keep the size the weather had.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/core/node.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "riding/ride_fixture.h"
#include "scenes/level_scene.h"

namespace {

using platform::Vec3;

TEST(WeatherCards, StreaksAndFlakesFaceTheCameraAtTheirSize) {
  struct Case {
    int level;         // index 0..20
    const char* path;  // the weather's drawing node
    float width;       // m across a card
    float height;      // m, bottom to top
  } cases[] = {{3, "Rain/streaks", 0.016f, 0.69f}, {4, "Snowfall/flakes", 0.07f, 0.06f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ridetest::RideWorld world;
    world.load([&](platform::Scene& s) { scenes::buildLevel(s, c.level); });
    platform::Node* n = world.engine.find(c.path);
    ASSERT_NE(n, nullptr);
    const auto* r = n->getComponent<platform::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sharedMaterial()->shader(), platform::shaders::Card);
    const platform::Mesh& m = *r->mesh;
    ASSERT_GT(m.triangleCount(), 100u);
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      // Each corner in the card's own plane: uv.x across, y up.
      const uint32_t a = m.indices[t], b = m.indices[t + 1], d = m.indices[t + 2];
      const float ax = m.uvs[a].x, ay = m.positions[a].y;
      const float area = (m.uvs[b].x - ax) * (m.positions[d].y - ay) - (m.uvs[d].x - ax) * (m.positions[b].y - ay);
      ASSERT_GT(area, 0) << "triangle " << t / 3 << " is a card's back";
    }
    for (const Vec3& normal : m.normals) ASSERT_GT(normal.z, 0.3f) << "a card lit from behind";
    // The first card: the fan of triangles about the first corner.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (size_t i = 0; i < m.indices.size() && m.indices[i - i % 3] == m.indices[0]; ++i) {
      const uint32_t v = m.indices[i];
      minX = std::min(minX, m.uvs[v].x), maxX = std::max(maxX, m.uvs[v].x);
      minY = std::min(minY, m.positions[v].y), maxY = std::max(maxY, m.positions[v].y);
    }
    EXPECT_NEAR(maxX - minX, c.width, 0.002f);
    EXPECT_NEAR(maxY - minY, c.height, 0.005f);
  }
}

}  // namespace
