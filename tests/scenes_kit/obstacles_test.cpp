// Built features on a track: what is ridden on is ground at the height it should have, what
// is run into collides and is not ground, and the dirt leaves out a bridge's stretch.

#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/node.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "riding/ride_fixture.h"
#include "scenes/kit/kit.h"

namespace {

using platform::Node;
using platform::Vec3;
using namespace scenes::kit;

// A gently curving, slightly banked track over flat ground 10 m below the bridge.
struct Course {
  Track track{TrackShape{.points = {{{0, 20, 0}, 4.5f, 0}, {{8, 14, 60}, 4.5f, 6}, {{0, 8, 120}, 4.5f, 0}}}};
  std::shared_ptr<platform::Heightfield> ground = sampleTerrain(
      {.minX = -40, .minZ = -20, .maxX = 50, .maxZ = 140, .cell = 2, .height = [](float, float) { return 0.0f; }});
  ridetest::RideWorld world;

  // The first thing a ray meets, or nullptr.
  Node* hit(Vec3 from, Vec3 dir, float reach, Vec3* point = nullptr) {
    platform::RaycastHit h;
    if (!world.physics.raycast(from, dir, reach, h)) return nullptr;
    if (point) *point = h.point;
    return h.node();
  }
};

TEST(Kicker, RisesToItsLipAndIsGround) {
  Course c;
  const Palette& palette = weatherLook(Weather::Sunny).palette;
  c.world.load([&](platform::Scene& s) { kicker(s, c.track, "Jump1", 40, 4, 0.8f, palette); });
  c.world.frames(1);
  struct Case {
    float along, lateral, rise;  // m into the ramp, m off the line, m above the dirt
  } cases[] = {{0.05f, 0, 0}, {2, 1, 0.2f}, {3.95f, -1.5f, 0.78f}};
  for (const Case& k : cases) {
    Vec3 p;
    const Place at = c.track.place(40 + k.along, k.lateral);
    Node* n = c.hit(at.at + Vec3{0, 5, 0}, {0, -1, 0}, 10, &p);
    ASSERT_NE(n, nullptr) << k.along;
    EXPECT_EQ(n->name, "Jump1");
    EXPECT_EQ(n->tag, "Terrain");
    EXPECT_NEAR(p.y - at.at.y, k.rise + 0.04f, 0.03f) << k.along;
  }
  // Past the lip, the ramp is gone.
  EXPECT_EQ(c.hit(c.track.place(44.3f, 0).at + Vec3{0, 5, 0}, {0, -1, 0}, 10), nullptr);
}

TEST(Fence, StopsARiderAndIsNotGround) {
  Course c;
  c.world.load([&](platform::Scene& s) { fence(s, c.track, "Fence1", 20, 80, -4, c.ground.get()); });
  c.world.frames(1);
  for (float d : {25.0f, 50.0f, 75.0f}) {
    const Place p = c.track.place(d, 0);
    // From the line outwards to the left at a rail's height above the ground.
    Node* n = c.hit({p.at.x, 0.95f, p.at.z}, p.right * -1.0f, 8);
    ASSERT_NE(n, nullptr) << "a rider passes through the fence at " << d;
    EXPECT_EQ(n->name, "Fence1");
    EXPECT_NE(n->tag, "Terrain");
  }
}

// A fence and a bridge's railings are drawn without their hidden faces near, as a coarser
// stand-in far away and as their rails farther still, while their colliders stay the whole
// posts and rails a rider meets.
TEST(Fence, NearAndFarLooksAreCheaperThanTheColliderAndCoverTheSameFence) {
  Course c;
  c.world.load([&](platform::Scene& s) {
    fence(s, c.track, "Fence1", 20, 80, -4, c.ground.get());
    bridge(s, c.track, "Bridge1", 50, 70, c.ground.get());
  });
  c.world.frames(1);
  for (const char* name : {"Fence1", "Bridge1/railings"}) {
    SCOPED_TRACE(name);
    Node* n = c.world.engine.find(name);
    ASSERT_NE(n, nullptr);
    const auto* r = n->getComponent<platform::MeshRenderer>();
    const auto* shape = n->getComponent<platform::MeshCollider>();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(r->farMesh, nullptr);
    EXPECT_TRUE(r->isStatic) << "the stand-in is switched only for static renderers";
    EXPECT_GT(r->farDistance, 20) << "the stand-in would show where a player sees the difference";
    platform::Bounds solid{shape->vertices.front(), shape->vertices.front()};
    for (const Vec3& v : shape->vertices) solid.encapsulate(v);
    ASSERT_NE(r->farthestMesh, nullptr);
    EXPECT_GT(r->farthestDistance, r->farDistance);
    const size_t whole = shape->indices.size() / 3, near = r->mesh->triangleCount(), far = r->farMesh->triangleCount();
    EXPECT_LT(near, whole * 3 / 4);
    EXPECT_LT(far, near * 3 / 4);
    EXPECT_LT(r->farthestMesh->triangleCount(), far / 2);
    // The farthest stand-in is the rails (and a bridge's pillars): within the fence's box.
    const platform::Bounds rails = r->farthestMesh->bounds();
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_GE(rails.min[axis], solid.min[axis] - 1e-4f) << "axis " << axis;
      EXPECT_LE(rails.max[axis], solid.max[axis] + 1e-4f) << "axis " << axis;
      if (axis == 1) continue;  // along the ground they run from the first post to the last
      EXPECT_LE(rails.min[axis] - solid.min[axis], 0.1f + 1e-3f) << "axis " << axis;
      EXPECT_LE(solid.max[axis] - rails.max[axis], 0.1f + 1e-3f) << "axis " << axis;
    }
    for (const platform::Mesh* look : {r->mesh.get(), r->farMesh.get()}) {
      // Within the collider's box, short of it at most by a post's buried foot (0.1 m) and
      // by the ends of the rails that reach through the first and last posts (0.05 m).
      const platform::Bounds b = look->bounds();
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_GE(b.min[axis], solid.min[axis] - 1e-4f) << "axis " << axis;
        EXPECT_LE(b.max[axis], solid.max[axis] + 1e-4f) << "axis " << axis;
        EXPECT_LE(b.min[axis] - solid.min[axis], 0.1f + 1e-3f) << "axis " << axis;
        EXPECT_LE(solid.max[axis] - b.max[axis], 0.1f + 1e-3f) << "axis " << axis;
      }
    }
  }
}

TEST(Bridge, ItsDeckIsGroundItsRailingsAndPillarsAreNotAndTheDirtLeavesItOut) {
  Course c;
  Scatter scatter(*c.ground, &c.track, 1);
  const Palette& palette = weatherLook(Weather::Sunny).palette;
  c.world.load([&](platform::Scene& s) {
    buildTrack(s, c.track, palette, {.gaps = {{50, 70}}});
    bridge(s, c.track, "Bridge1", 50, 70, c.ground.get(), &scatter);
  });
  c.world.frames(1);
  Vec3 p;
  const Place mid = c.track.place(60, 1);
  Node* deck = c.hit(mid.at + Vec3{0, 5, 0}, {0, -1, 0}, 10, &p);
  ASSERT_NE(deck, nullptr);
  EXPECT_EQ(deck->name, "Bridge1");
  EXPECT_EQ(deck->tag, "Terrain");
  EXPECT_NEAR(p.y, mid.at.y + 0.04f, 0.03f) << "the deck carries the ride at the track's height";

  // A rider leaving the deck sideways, anywhere between knee and chest height, meets a rail.
  const Place centre = c.track.place(61, 0);
  for (float side : {-1.0f, 1.0f}) {
    Node* rail = nullptr;
    for (float h = 0.5f; h < 1.3f && !rail; h += 0.05f) rail = c.hit(centre.at + Vec3{0, h, 0}, centre.right * side, 6);
    ASSERT_NE(rail, nullptr) << "no railing on side " << side;
    EXPECT_EQ(rail->name, "railings");
    EXPECT_NE(rail->tag, "Terrain");
  }
  // Under the deck, between the ground and the planks: the pillars.
  const Place under = c.track.place(59, 2.3f);
  Node* pillar = c.hit({under.at.x, 3, under.at.z}, under.tangent, 8);
  ASSERT_NE(pillar, nullptr) << "no pillar under the deck";
  EXPECT_EQ(pillar->name, "railings");

  // The dirt stops at the bridge and starts again after it.
  const auto& dirt = *c.world.engine.find("TrackSurface")->getComponent<platform::MeshRenderer>()->mesh;
  int inGap = 0, before = 0, after = 0;
  for (const Vec3& v : dirt.positions) {
    const float d = c.track.project(v).distance;
    if (d > 50.5f && d < 69.5f) ++inGap;
    (d < 50 ? before : after)++;
  }
  EXPECT_EQ(inGap, 0);
  EXPECT_GT(before, 100);
  EXPECT_GT(after, 100);
  // Trees keep off the bridge.
  EXPECT_FALSE(scatter.fits(c.track.place(60, 5).at, 1, 0));
}

TEST(RockGarden, RocksLieOnTheDirtApartAndAreGround) {
  Course c;
  Scatter scatter(*c.ground, &c.track, 6);
  const int n = scatter.rockGarden(80, 30, 45, 0.1f, 0.25f);
  scatter.rocksAlong(60, 3, 7, 0.2f, 0.6f);
  EXPECT_GT(n, 20);
  for (const Scatter::Rock& r : scatter.gardenRocks()) {
    const auto on = c.track.project(r.at);
    EXPECT_GE(on.distance, 29.9f);
    EXPECT_LE(on.distance, 45.1f);
    EXPECT_LE(std::fabs(on.lateral) + std::max(r.size.x, r.size.z), c.track.at(on.distance).width * 0.5f + 1e-3f)
        << "a garden rock hangs off the dirt";
    EXPECT_NEAR(r.at.y, c.track.surfaceHeight(on.distance, on.lateral), 0.02f);
  }
  const auto& f = scatter.footprints();
  for (size_t i = 0; i < f.size(); ++i)
    for (size_t j = i + 1; j < f.size(); ++j)
      ASSERT_GE(std::hypot(f[i].at.x - f[j].at.x, f[i].at.z - f[j].at.z), f[i].radius + f[j].radius - 1e-4f);
  c.world.load([&](platform::Scene& s) { scatter.build(s, weatherLook(Weather::Snow).palette); });
  Node* garden = c.world.engine.find("TrackRocks");
  ASSERT_NE(garden, nullptr);
  EXPECT_EQ(garden->tag, "Terrain");
  EXPECT_NE(c.world.engine.find("Rocks")->tag, "Terrain");
}

TEST(Gate, PostsStopARiderAndAFinishVolumeIsATriggerThatIsNoGround) {
  Course c;
  c.world.load([&](platform::Scene& s) {
    gate(s, c.track, "FinishGate", 30, "FINISH", {.trigger = true});
    gate(s, c.track, "StartGate", 10, "START");
  });
  c.world.frames(1);
  const Place at = c.track.place(30, 0);
  // Along the line through the gate: nothing solid, but the volume for a finish behaviour.
  platform::RaycastHit h;
  const Vec3 from = c.track.place(27, 0).at + Vec3{0, 1, 0};
  EXPECT_FALSE(c.world.physics.raycast(from, at.tangent, 6, h)) << "a wheel ray would stop at a finish line";
  ASSERT_TRUE(c.world.physics.raycast(from, at.tangent, 6, h, 0xffffffffu, true));
  EXPECT_EQ(h.node()->name, "volume");
  EXPECT_TRUE(h.collider->isTrigger);
  EXPECT_EQ(c.world.engine.find("StartGate/volume"), nullptr);
  // Across the line at a rider's height: a post.
  for (const char* gate : {"FinishGate", "StartGate"}) {
    const Place g = c.track.place(std::string(gate) == "StartGate" ? 10 : 30, 0);
    Node* post = c.hit(g.at + Vec3{0, 1, 0} + g.right * 1.0f, g.right, 4);
    ASSERT_NE(post, nullptr) << gate;
    EXPECT_EQ(post->name, "post");
    EXPECT_NE(post->tag, "Terrain");
  }
  // On a berm each post reaches down to the surface under it and up to the banner.
  Course berm;
  const Track banked(TrackShape{.points = {{{0, 10, 0}, 4.5f, 12}, {{0, 0, 100}, 4.5f, 12}}});
  berm.world.load([&](platform::Scene& s) { gate(s, banked, "Gate", 50, "BERM"); });
  berm.world.frames(1);
  for (float side : {-1.0f, 1.0f}) {
    const Place foot = banked.place(50, side * (2.25f + 1.3f));
    Vec3 top;
    ASSERT_EQ(berm.hit(foot.at + Vec3{0, 10, 0}, {0, -1, 0}, 20, &top)->name, "post");
    EXPECT_NEAR(top.y, banked.place(50, 0).at.y + 3.5f, 0.05f) << "side " << side;
    // A hand's breadth above the surface under it, the post is there.
    Node* low = berm.hit(foot.at + Vec3{-1, 0.05f, 0}, {1, 0, 0}, 2);
    ASSERT_NE(low, nullptr) << "the post floats above the surface on side " << side;
  }
}

}  // namespace
