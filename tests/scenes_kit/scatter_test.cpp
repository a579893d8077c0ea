// Scatter: trees and rocks never stand inside each other, on the dirt, off the ground or in a
// zone kept clear; trunks and rocks collide and are not ground; grass keeps off the dirt.

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/node.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/renderer.h"
#include "platform/render/terrain.h"
#include "riding/ride_fixture.h"
#include "scenes/kit/kit.h"
#include "support/silhouettes.h"

namespace {

using platform::Vec3;
using namespace scenes::kit;

// Rolling ground 240 m square with a curving track down its middle.
struct Valley {
  Track track{
      TrackShape{.points = {{{0, 30, -110}, 4.5f}, {{25, 20, -30}, 4.5f}, {{-20, 10, 40}, 5}, {{0, 0, 110}, 4}}}};
  std::shared_ptr<platform::Heightfield> ground = sampleTerrain(
      {.minX = -120, .minZ = -120, .maxX = 120, .maxZ = 120, .cell = 2, .height = [this](float x, float z) {
         return carve(track, x, z, 15 - 0.1f * z + 4 * valueNoise(x / 25, z / 25, 5));
       }});
};

TEST(Scatter, NothingStandsInsideAnotherOnTheDirtOffTheGroundOrInAZone) {
  Valley v;
  Scatter s(*v.ground, &v.track, 9);
  const Vec3 zone{30, 0, 60};
  s.keepClear(zone, 12);
  const int rocks = s.rocksAlong(300, 2, 8, 0.2f, 1.2f);
  const int trees = s.treesAlong(1500, 3, 60) + s.treesIn(600, -120, -120, 120, 120);
  // Crowded on purpose: many tries must fail, and many must still stand.
  EXPECT_GT(rocks, 60);
  EXPECT_LT(rocks, 300);
  EXPECT_GT(trees, 500);
  EXPECT_EQ(size_t(rocks + trees), s.footprints().size());

  const auto& f = s.footprints();
  for (size_t i = 0; i < f.size(); ++i) {
    for (size_t j = i + 1; j < f.size(); ++j)
      ASSERT_GE(std::hypot(f[i].at.x - f[j].at.x, f[i].at.z - f[j].at.z), f[i].radius + f[j].radius - 1e-4f)
          << "footprints " << i << " and " << j << " overlap";
    ASSERT_GE(std::hypot(f[i].at.x - zone.x, f[i].at.z - zone.z), 12 + f[i].radius) << "footprint " << i;
    ASSERT_GT(f[i].at.x, v.ground->origin.x);
    ASSERT_LT(f[i].at.x, v.ground->origin.x + v.ground->sizeX);
    ASSERT_NEAR(f[i].at.y, v.ground->heightAt(f[i].at.x, f[i].at.z), 1e-4f) << "footprint " << i << " floats";
  }
  for (const Scatter::Tree& t : s.trees())
    ASSERT_GE(v.track.clearance(t.at), Scatter::kCrownRadius * t.scale + s.treeMargin - 1e-3f)
        << "a crown hangs over the dirt";
  for (const Scatter::Rock& r : s.rocks())
    ASSERT_GE(v.track.clearance(r.at), std::max(r.size.x, r.size.z)) << "a rock lies on the dirt";
}

TEST(Scatter, TheSameSeedGivesTheSameForest) {
  Valley v;
  auto plant = [&](uint32_t seed) {
    Scatter s(*v.ground, &v.track, seed);
    s.treesAlong(300, 4, 40);
    return s.footprints();
  };
  const auto a = plant(4), b = plant(4), c = plant(5);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].at, b[i].at);
  EXPECT_FALSE(a.size() == c.size() && a.front().at == c.front().at) << "another seed, another forest";
}

TEST(Scatter, TrunksAndRocksStopARiderAndAreNotGround) {
  Valley v;
  ridetest::RideWorld world;
  Scatter s(*v.ground, &v.track, 2);
  s.treesAlong(200, 6, 30);
  s.rocksAlong(100, 3, 6, 0.4f, 0.8f);
  ASSERT_FALSE(s.trees().empty());
  ASSERT_FALSE(s.rocks().empty());
  world.load([&](platform::Scene& scene) { s.build(scene, weatherLook(Weather::Sunny).palette); });
  world.frames(1);
  // A rider's chest height, riding at each trunk from 3 m away; down onto each rock's top.
  for (const Scatter::Tree& t : s.trees()) {
    platform::RaycastHit hit;
    const Vec3 from = t.at + Vec3{-3, 1.2f, 0};
    ASSERT_TRUE(world.physics.raycast(from, {1, 0, 0}, 3, hit)) << "a rider passes through the trunk at " << t.at.x;
    ASSERT_EQ(hit.node()->name, "Trunks");
    EXPECT_NE(hit.node()->tag, "Terrain");
    EXPECT_NEAR(3 - hit.distance, Scatter::kTrunkRadius * t.scale, 0.05f) << "the trunk's collider is not its trunk";
  }
  for (const Scatter::Rock& r : s.rocks()) {
    platform::RaycastHit hit;
    ASSERT_TRUE(world.physics.raycast(r.at + Vec3{0, 5, 0}, {0, -1, 0}, 10, hit));
    ASSERT_EQ(hit.node()->name, "Rocks");
    EXPECT_NE(hit.node()->tag, "Terrain");
  }
}

TEST(TuftMask, GrassKeepsOffTheDirtAndGrowsBesideIt) {
  Valley v;
  const float clearance = 0.8f;
  const std::vector<float> mask = tuftMask(*v.ground, v.track, clearance);
  ASSERT_EQ(mask.size(), v.ground->heights.size());
  const auto& hf = *v.ground;
  int bare = 0, grown = 0;
  for (int iz = 0; iz < hf.countZ; ++iz)
    for (int ix = 0; ix < hf.countX; ++ix) {
      const Vec3 p{hf.origin.x + float(ix) * hf.cellX(), 0, hf.origin.z + float(iz) * hf.cellZ()};
      const float w = mask[size_t(iz) * size_t(hf.countX) + size_t(ix)];
      const float c = v.track.clearance(p);
      // A tuft between samples takes their blend: every sample within a cell of the dirt's
      // clearance must be bare; two cells further on, grass grows.
      if (c < clearance + hf.cellX()) {
        ASSERT_EQ(w, 0) << "at " << p.x << ", " << p.z;
      } else if (c > clearance + 3 * hf.cellX()) {
        ASSERT_EQ(w, 1) << "at " << p.x << ", " << p.z;
      }
      (w == 0 ? bare : grown)++;
    }
  EXPECT_GT(bare, 200);
  EXPECT_GT(grown, bare);
}

TEST(Terrain, BuildTerrainMasksTheGrassAndCollidesAsTerrain) {
  Valley v;
  ridetest::RideWorld world;
  world.load([&](platform::Scene& s) { buildTerrain(s, v.ground, weatherLook(Weather::Sunny).palette, &v.track); });
  platform::Node* ground = world.engine.find("Terrain");
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->tag, "Terrain");
  auto* grass = ground->getComponent<platform::Terrain>();
  ASSERT_NE(grass, nullptr);
  ASSERT_TRUE(grass->detailMask);
  EXPECT_EQ(*grass->detailMask, tuftMask(*v.ground, v.track, GroundStyle{}.tuftClearance));
  world.frames(1);
  platform::RaycastHit hit;
  ASSERT_TRUE(world.physics.raycast({10, 100, 10}, {0, -1, 0}, 200, hit));
  EXPECT_EQ(hit.node(), ground);
  EXPECT_NEAR(hit.point.y, v.ground->heightAt(10, 10), 0.05f);
}

// The ground turns coarsest (every fourth sample) only where the weather's fog leaves at most
// a quarter of its colour, or at 300 m, and after it has turned coarse.
TEST(Terrain, TurnsCoarsestOnlyWhereTheFogHidesMostOfIt) {
  for (Weather w : {Weather::Sunny, Weather::Rain, Weather::Snow, Weather::Night}) {
    const WeatherLook& look = weatherLook(w);
    SCOPED_TRACE(testing::Message() << "fog " << look.fogDensity);
    Valley v;
    ridetest::RideWorld world;
    world.load([&](platform::Scene& s) {
      buildTerrain(s, v.ground, look.palette, &v.track, {.coarsestFrom = coarsestGroundFrom(look.fogDensity)});
    });
    const auto* r = world.engine.find("Terrain")->getComponent<platform::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->farthestMesh, nullptr);
    EXPECT_GT(r->farthestDistance, r->farDistance + 20);
    EXPECT_LE(r->farthestDistance, 300);
    const float left = std::exp(-std::pow(look.fogDensity * r->farthestDistance, 2.0f));
    if (r->farthestDistance < 300) {
      EXPECT_LE(left, 0.25f + 1e-3f) << "the coarsest ground from " << r->farthestDistance << " m";
    }
  }
}

// Trees turn to cards at 130 m, or nearer where the fog leaves a quarter of their colour
// before that, but not before they have turned coarse.
TEST(Scatter, TreesTurnToCardsNearerOnlyInFog) {
  for (Weather w : {Weather::Sunny, Weather::Rain, Weather::Snow, Weather::Night}) {
    const WeatherLook& look = weatherLook(w);
    SCOPED_TRACE(testing::Message() << "fog " << look.fogDensity);
    Valley v;
    ridetest::RideWorld world;
    Scatter s(*v.ground, &v.track, 3);
    ASSERT_TRUE(s.addTree({80, 0, 10}, TreeKind::Pine, 1, 0));
    s.cardsFrom = fogLeaves(0.25f, look.fogDensity);
    world.load([&](platform::Scene& scene) { s.build(scene, look.palette); });
    for (const char* part : {"Trunks", "Pines", "Leafy"}) {
      const auto* r = world.engine.find(part)->getComponent<platform::MeshRenderer>();
      ASSERT_NE(r, nullptr);
      EXPECT_GE(r->farthestDistance, r->farDistance + 10) << part;
      EXPECT_LE(r->farthestDistance, 130) << part;
      if (r->farthestDistance < 130) {
        EXPECT_LE(std::exp(-std::pow(look.fogDensity * r->farthestDistance, 2.0f)), 0.25f + 1e-3f) << part;
      }
    }
  }
}

}  // namespace

// The trees' and the rocks' shadows come from coarse shadow-only stand-ins: seen along the
// sun at half a shadow texel, a stand-in covers what the near tree or rock covers, and the
// near meshes cast nothing themselves.
TEST(Scatter, CoarseStandInsCastTheShadowsOfTreesAndRocks) {
  struct Case {
    const char* what;
    std::function<bool(Scatter&)> place;
    std::vector<const char*> parts;
    const char* standIn;
  } cases[] = {
      {"a pine",
       [](Scatter& s) {
         return s.addTree({80, 0, 10}, TreeKind::Pine, 1.2f, 20);
       },
       {"Trunks", "Pines"},
       "TreeShadows"},
      {"a leafy tree",
       [](Scatter& s) {
         return s.addTree({80, 0, 10}, TreeKind::Leafy, 0.8f, 70);
       },
       {"Trunks", "Leafy"},
       "TreeShadows"},
      {"a boulder",
       [](Scatter& s) {
         return s.addRock({80, 0, 10}, {1.4f, 0.9f, 1.1f}, 30);
       },
       {"Rocks"},
       "RockShadows"},
  };
  const Vec3 suns[] = {{0.05f, -1, 0.02f}, {-0.5f, -0.8f, -0.3f}, {0.6f, -0.35f, 0.7f}, {-1, -0.25f, 0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Valley v;
    ridetest::RideWorld world;
    Scatter s(*v.ground, &v.track, 3);
    ASSERT_TRUE(c.place(s));
    world.load([&](platform::Scene& scene) { s.build(scene, weatherLook(Weather::Sunny).palette); });
    for (const Vec3& sun : suns) {
      testsupport::Silhouettes sh(sun, 0.035f);
      for (const char* part : c.parts) sh.add(*world.engine.find(part));
      sh.add(*world.engine.find(c.standIn));
      EXPECT_EQ(sh.detailedCasting, 0u);
      EXPECT_EQ(sh.standInCount, 1u);
      EXPECT_EQ(sh.standInsCasting, 1u);
      EXPECT_GT(sh.detailed.size(), 200u);
      SCOPED_TRACE(testing::Message() << "sun " << sun.x << ", " << sun.y << ", " << sun.z);
      EXPECT_GT(sh.overlap(), 0.85);
      EXPECT_GT(sh.areaRatio(), 0.85);
      EXPECT_LT(sh.areaRatio(), 1.15);
      EXPECT_LT(sh.apart(), 0.1f);
    }
  }
}

// A tree's shadow stays where the tree turns coarse: the near meshes cast none, so the
// stand-in must cast whatever level the tree is drawn at. Detail distances at half, a tree
// 55 m ahead is drawn coarse and stands inside the shadow map.
TEST(Scatter, ATreeKeepsItsShadowWhereItIsDrawnCoarse) {
  Valley v;
  ridetest::RideWorld world;
  platform::NullRenderer renderer{world.engine};
  world.engine.services().renderer = &renderer;
  world.engine.addSubsystem(&renderer);
  renderer.setDetailDistanceScale(0.5f);
  Scatter s(*v.ground, &v.track, 3);
  const Vec3 tree{80, 0, 10};
  ASSERT_TRUE(s.addTree(tree, TreeKind::Leafy, 1, 0));
  world.load([&](platform::Scene& scene) {
    s.build(scene, weatherLook(Weather::Sunny).palette);
    platform::Node& cam = scene.createRoot("cam");
    cam.tag = "MainCamera";
    cam.setPosition({tree.x - 55, v.ground->heightAt(tree.x - 55, tree.z) + 2, tree.z});
    cam.setEulerAngles({0, 90, 0});  // looking along +x
    cam.addComponent<platform::Camera>();
    platform::Node& sun = scene.createRoot("sun");
    sun.setEulerAngles({60, 90, 0});  // from behind the camera
    sun.addComponent<platform::Light>();
  });
  world.frames(1);
  const platform::RenderFrame& f = renderer.lastFrame();
  const platform::Material* leafy =
      world.engine.find("Leafy")->getComponent<platform::MeshRenderer>()->sharedMaterial().get();
  const platform::Material* shadow =
      world.engine.find("TreeShadows")->getComponent<platform::MeshRenderer>()->sharedMaterial().get();
  bool coarse = false, cast = false;
  for (uint32_t i : f.views.at(0).visible) coarse |= f.items[i].material == leafy && f.items[i].drawFrom > 0;
  for (uint32_t i : f.shadowCasters) {
    EXPECT_NE(f.items[i].material, leafy) << "the tree casts its own shadow";
    cast |= f.items[i].material == shadow;
  }
  EXPECT_TRUE(coarse) << "the tree should be drawn coarse";
  EXPECT_TRUE(cast) << "the coarse tree lost its shadow";
  world.engine.removeSubsystem(&renderer);
}

// Rocks are drawn without the triangles wholly under the ground, near and far, while they
// collide whole: every triangle with a corner above the ground drawn there stays.
TEST(Scatter, RocksLeaveOutOnlyWhatLiesUnderTheGroundAndCollideWhole) {
  Valley v;
  ridetest::RideWorld world;
  Scatter s(*v.ground, &v.track, 4);
  ASSERT_GT(s.rocksAlong(60, 3, 9, 0.25f, 0.8f), 20);
  world.load([&](platform::Scene& scene) { s.build(scene, weatherLook(Weather::Sunny).palette); });
  platform::Node* rocks = world.engine.find("Rocks");
  ASSERT_NE(rocks, nullptr);
  const auto* r = rocks->getComponent<platform::MeshRenderer>();
  const auto* shape = rocks->getComponent<platform::MeshCollider>();
  ASSERT_NE(r, nullptr);
  ASSERT_NE(shape, nullptr);
  const platform::Mesh& drawn = *r->mesh;
  ASSERT_EQ(drawn.positions, shape->vertices) << "the drawn rocks are the collider's stones";
  // Triangles by their corners: what the collider has and the near mesh leaves out.
  std::set<std::array<uint32_t, 3>> kept;
  for (size_t t = 0; t + 2 < drawn.indices.size(); t += 3)
    kept.insert({drawn.indices[t], drawn.indices[t + 1], drawn.indices[t + 2]});
  size_t left = 0;
  for (size_t t = 0; t + 2 < shape->indices.size(); t += 3) {
    const std::array<uint32_t, 3> tri{shape->indices[t], shape->indices[t + 1], shape->indices[t + 2]};
    if (kept.count(tri)) continue;
    ++left;
    for (uint32_t i : tri) {
      const Vec3 p = shape->vertices[i];
      // The ground is drawn as two triangles a cell, a few centimetres off the bilinear height.
      EXPECT_LT(p.y, v.ground->heightAt(p.x, p.z) + 0.05f) << "a triangle above the ground at " << p.x << ", " << p.z;
    }
  }
  EXPECT_EQ(kept.size() + left, shape->indices.size() / 3) << "the near mesh draws what no stone has";
  EXPECT_GT(left * 4, shape->indices.size() / 3) << "a half-sunk stone's underside is drawn";
  // Far away the coarse ground lies lower: the stand-ins keep more of each stone.
  const platform::Mesh& far = *r->farMesh;
  EXPECT_LT(far.triangleCount(), drawn.triangleCount());
  EXPECT_GT(far.triangleCount(), s.rocks().size() * 18) << "more than the coarse stones' upper halves are left out";
}
