// The rider's ragdoll on the real bicycle on flat ground: made once per crash with the
// bicycle's speed, settling where it lands, and removed by the respawn and the restart key.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "field_fixture.h"
#include "platform/core/heightfield.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "playerdata/pref_keys.h"
#include "riding/control_hub.h"
#include "riding/kelbo_test.h"
#include "riding/logic_anim.h"
#include "scenes/ragdoll.h"
#include "scenes/rider.h"

namespace {

using platform::Node;
using platform::Vec3;
using ridetest::Field;

// The lowest point of a collider's shape, m (world y).
float lowestPoint(const platform::Collider& c) {
  const Node& n = c.node();
  if (auto* cap = dynamic_cast<const platform::CapsuleCollider*>(&c)) {
    Vec3 axis{};
    axis[cap->direction] = cap->height * 0.5f - cap->radius;
    const Vec3 a = n.transformPoint(cap->center + axis), b = n.transformPoint(cap->center - axis);
    return std::min(a.y, b.y) - cap->radius;
  }
  float low = 1e9f;
  if (auto* box = dynamic_cast<const platform::BoxCollider*>(&c))
    for (int i = 0; i < 8; ++i) {
      const Vec3 h = box->size * 0.5f;
      const Vec3 corner{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
      low = std::min(low, n.transformPoint(box->center + corner).y);
    }
  return low;
}

float angleAboutX(platform::Quat q) {
  if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
  return 2 * std::atan2(q.x, q.w) * platform::kRad2Deg;
}

TEST(Ragdoll, ACrashAt40KmhThrowsOneRagdollThatComesToRestAboveTheGround) {
  Field f;
  f.world.frames(5);
  ASSERT_EQ(f.count("adam3-(Clone)"), 0);
  f.crashAt(40);
  EXPECT_TRUE(f.logic->ragdollLaunched);
  EXPECT_FALSE(f.riderShown());
  ASSERT_EQ(f.count("adam3-(Clone)"), 1);
  ASSERT_EQ(f.count("char_ragDoll(Clone)"), 1);
  Node* dolls = f.dolls();
  ASSERT_NE(dolls, nullptr);
  auto bodies = dolls->getComponentsInChildren<platform::RigidBody>();
  ASSERT_EQ(bodies.size(), 11u);
  float mass = 0;
  for (auto* b : bodies) {
    mass += b->mass;
    // It leaves with the bicycle's speed (40 km/h is 11.1 m/s).
    EXPECT_GT(dot(b->velocity(), f.bike->forward()), 8.0f) << b->node().name;
  }
  EXPECT_FLOAT_EQ(mass, scenes::kRiderMass);
  // It starts where the rider's bones were (the pedal stroke has moved the legs a frame on
  // since: 12 degrees of crank at 40 km/h).
  for (auto* b : bodies) {
    Node* bone = f.bike->find("rider/root")->findDeep(b->node().name);
    ASSERT_NE(bone, nullptr) << b->node().name;
    EXPECT_LT((b->node().position() - bone->position()).length(), 0.05f) << b->node().name;
  }
  const float startZ = dolls->find("Hips")->position().z;

  // The crash request stays on until a respawn: still one ragdoll.
  f.world.seconds(10);
  EXPECT_EQ(f.count("adam3-(Clone)"), 1);
  for (auto* b : bodies) {
    EXPECT_LT(b->velocity().length(), 0.05f) << b->node().name;
    for (auto* c : b->node().getComponents<platform::Collider>())
      EXPECT_GT(lowestPoint(*c), -0.02f) << b->node().name << " is in the ground";
  }
  EXPECT_GT(dolls->find("Hips")->position().z, startZ + 2) << "thrown forward";
  // Knees bend backwards only, elbows forwards only (a few degrees of give at the limits).
  for (const char* side : {"Left", "Right"}) {
    Node* thigh = dolls->find(std::string(side) + "Thigh");
    Node* shin = dolls->find(std::string(side) + "Shin");
    Node* upper = dolls->find(std::string(side) + "UpperArm");
    Node* fore = dolls->find(std::string(side) + "Forearm");
    EXPECT_GT(angleAboutX(thigh->rotation().inverse() * shin->rotation()), -8) << side << " knee";
    EXPECT_LT(angleAboutX(upper->rotation().inverse() * fore->rotation()), 8) << side << " elbow";
  }
}

TEST(Ragdoll, AHundredCrashesAndRespawnsLeaveNoRagdollBehindAndTheRiderBack) {
  Field f;
  f.world.frames(2);
  for (int i = 0; i < 100; ++i) {
    f.crashAt(15 + float(i % 4) * 10);
    ASSERT_EQ(f.count("adam3-(Clone)"), 1) << "crash " << i;
    f.world.frames(20);
    f.kelbo->Spawn();
    f.world.frames(2);
    ASSERT_EQ(f.count("adam3-(Clone)"), 0) << "crash " << i;
    ASSERT_EQ(f.count("char_ragDoll(Clone)"), 0) << "crash " << i;
    ASSERT_TRUE(f.riderShown()) << "crash " << i;
    ASSERT_FALSE(f.logic->ragdollLaunched);
  }
}

TEST(Ragdoll, ABicycleNotNamedRigidBikeNeverMakesOne) {
  Field f("other_bike");
  f.world.frames(2);
  f.crashAt(30);
  f.world.frames(30);
  EXPECT_TRUE(f.kelbo->crashed);
  EXPECT_EQ(f.count("adam3-(Clone)"), 0);
  EXPECT_FALSE(f.logic->ragdollLaunched);
  EXPECT_TRUE(f.riderShown());
}

TEST(Ragdoll, TheRestartKeyTakesTheBodiesAwayAndACrashedBicycleThrowsANewOne) {
  Field f;
  f.world.frames(2);
  f.crashAt(30);
  f.world.frames(10);
  Node* first = f.dolls();
  ASSERT_NE(first, nullptr);
  // While L is held every frame removes the ragdoll's bodies, shows the rider and, the
  // bicycle being still crashed, makes a new ragdoll in its place.
  f.hub->restartBike = true;
  f.world.frames(3);
  f.hub->restartBike = false;
  f.world.frames(2);
  EXPECT_EQ(f.count("char_ragDoll(Clone)"), 1);
  EXPECT_EQ(f.count("adam3-(Clone)"), 1) << "emptied roots remove themselves";
  EXPECT_NE(f.dolls(), first);
  EXPECT_FALSE(f.riderShown());
  f.kelbo->Spawn();
  f.world.frames(2);
  EXPECT_EQ(f.count("adam3-(Clone)"), 0);
  EXPECT_EQ(f.count("char_ragDoll(Clone)"), 0);
  EXPECT_TRUE(f.riderShown());
}

TEST(Ragdoll, TheRiderAndItsRagdollWearTheRiderInUse) {
  Field f("rigid_bike", [](platform::Prefs& p) { p.setInt(playerdata::keys::acilanAdam, 2); });
  f.world.frames(2);
  const platform::Color jersey = scenes::riderLook(2).jersey;
  auto colourOf = [](Node* part) { return part->getComponent<platform::MeshRenderer>()->sharedMaterial()->color(); };
  EXPECT_EQ(colourOf(f.bike->find("rider/root/Hips/Spine/Chest/jersey")), jersey);
  f.crashAt(30);
  Node* dolls = f.dolls();
  ASSERT_NE(dolls, nullptr);
  EXPECT_EQ(colourOf(dolls->find("Spine/Chest/jersey")), jersey);
  EXPECT_NE(scenes::riderLook(0).jersey, jersey);
}

// On flat ground and on slopes up to twice the steepest track grade of the levels (about 0.19,
// 11 degrees), a ragdoll thrown at 40 km/h lies still within 5 s of first touching the ground:
// no body moves, and the hips stay where they lay for the 5 s after.
TEST(Ragdoll, ComesToRestWithin5SecondsOfLandingOnASlope) {
  for (float slope : {0.0f, 12.0f, 20.0f}) {
    Field f("rigid_bike", {}, slope);
    f.world.frames(2);
    f.crashAt(40);
    Node* dolls = f.dolls();
    ASSERT_NE(dolls, nullptr);
    auto bodies = dolls->getComponentsInChildren<platform::RigidBody>();
    const float fall = std::tan(slope * platform::kDeg2Rad);
    auto aboveGround = [&](const platform::Collider& c) { return lowestPoint(c) + fall * c.node().position().z; };
    bool landed = false;
    for (int i = 0; i < 600 && !landed; ++i) {
      f.world.frames(1);
      for (auto* b : bodies)
        for (auto* c : b->node().getComponents<platform::Collider>()) landed = landed || aboveGround(*c) < 0.03f;
    }
    ASSERT_TRUE(landed) << slope << " degrees";
    f.world.seconds(5);
    float fastest = 0;
    for (auto* b : bodies) fastest = std::max(fastest, b->velocity().length() + b->angularVelocity().length());
    EXPECT_LT(fastest, 0.01f) << slope << " degrees: m/s plus rad/s of the fastest body 5 s after landing";
    const Vec3 lay = dolls->find("Hips")->position();
    f.world.seconds(5);
    EXPECT_LT((dolls->find("Hips")->position() - lay).length(), 0.01f) << slope << " degrees: the hips crept";
  }
}

}  // namespace
