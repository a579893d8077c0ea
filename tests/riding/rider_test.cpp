// The rider behaviour (Logic_anim) on a bare body: the lean and posture rates, the low-speed
// layer, the IK pass's goals and look-at.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "platform/anim/animator.h"
#include "platform/physics/rigid_body.h"
#include "ride_fixture.h"
#include "riding/control_hub.h"
#include "riding/logic_anim.h"

namespace {

using platform::AvatarIKGoal;
using platform::Node;
using platform::Vec3;

struct Rider {
  ridetest::RideWorld world;
  riding::controlHub* hub = nullptr;
  riding::Logic_anim* logic = nullptr;
  platform::Animator* animator = nullptr;
  platform::RigidBody* body = nullptr;
  Node* bike = nullptr;
  Node* camPoint = nullptr;

  explicit Rider(bool handTargets = true) {
    world.load([this, handTargets](platform::Scene& s) {
      Node& game = s.createRoot("gameScenario");
      hub = &game.addComponent<riding::controlHub>();
      bike = &s.createRoot("rigid_bike");
      body = &bike->addComponent<platform::RigidBody>();
      body->useGravity = false;
      Node& rider = bike->addChild("rider");
      animator = &rider.addComponent<platform::Animator>();
      animator->layer(0).ikPass = true;
      logic = &rider.addComponent<riding::Logic_anim>();
      logic->fakeCharPhysJoint = &bike->addChild("fakeCharPhysJoint");
      logic->bikeRideOn = bike;
      camPoint = &bike->addChild("camPoint");
      camPoint->setLocalPosition({0, 1.2f, 12});
      logic->camPoint = camPoint;
      if (handTargets) {
        logic->IK_rightHandTarget = &bike->addChild("right");
        logic->IK_rightHandTarget->setLocalPosition({0.35f, 0.7f, 0.25f});
        logic->IK_leftHandTarget = &bike->addChild("left");
        logic->IK_leftHandTarget->setLocalPosition({-0.35f, 0.7f, 0.25f});
      }
    });
  }
};

// One phase of input held for a number of frames of 1/60 s, and the values after it, within
// `within` (a released value settles on 0 within one frame's return step, 6 or 2 per
// second, as it may step across 0 each frame).
struct Phase {
  float H, V;
  int frames;
  float lean, moveAlong;
  float within = 1e-4f;
};

TEST(LogicAnim, LeanAndMoveAlongRiseAndReturnAtTheirRates) {
  struct Case {
    const char* name;
    std::vector<Phase> phases;
  };
  constexpr float kAny = 99;  // this value is not checked in that phase
  const std::vector<Case> cases = {
      // Full right: 4 per second up, so 1 after 0.25 s (15 frames), not before.
      {"full right", {{1, 0, 14, 14 * 4.0f / 60, kAny}, {1, 0, 1, 1, kAny}}},
      // Released: 4 (steering rule) + 6 (comeback) = 10 per second, so 0.5 after 0.05 s.
      {"right released",
       {{1, 0, 15, 1, kAny}, {0, 0, 3, 0.5f, kAny}, {0, 0, 3, 0, kAny, 0.1f}, {0, 0, 60, 0, kAny, 0.1f}}},
      // Full left reaches -1 in 0.25 s; released, it is 0 in the next frame.
      {"full left released", {{-1, 0, 15, -1, kAny}, {0, 0, 1, 0, kAny}}},
      // Pedalling raises moveAlong by 1 per second.
      {"pedal", {{0, 1, 30, kAny, 0.5f}, {0, 1, 30, kAny, 1}, {0, 1, 60, kAny, 1}}},
      // Released, it falls at 2 per second.
      {"pedal released",
       {{0, 1, 60, kAny, 1}, {0, 0, 15, kAny, 0.5f}, {0, 0, 15, kAny, 0, 0.034f}, {0, 0, 60, kAny, 0, 0.034f}}},
      // Braking at -0.3 lowers it to -0.3 and holds it there.
      {"brake -0.3", {{0, -0.3f, 12, kAny, -0.2f}, {0, -0.3f, 6, kAny, -0.3f}, {0, -0.3f, 120, kAny, -0.3f}}},
  };
  for (const Case& c : cases) {
    Rider r;
    for (size_t i = 0; i < c.phases.size(); ++i) {
      const Phase& p = c.phases[i];
      r.hub->Horizontal = p.H;
      r.hub->Vertical = p.V;
      r.world.frames(p.frames);
      if (p.lean != kAny) {
        EXPECT_NEAR(r.logic->bikerLeanAngle, p.lean, p.within) << c.name << " phase " << i;
      }
      if (p.moveAlong != kAny) {
        EXPECT_NEAR(r.logic->bikerMoveAlong, p.moveAlong, p.within) << c.name << " phase " << i;
      }
      // The animator's parameters carry the same values.
      EXPECT_EQ(r.animator->getFloat("lean"), r.logic->bikerLeanAngle) << c.name;
      EXPECT_EQ(r.animator->getFloat("moveAlong"), r.logic->bikerMoveAlong) << c.name;
    }
  }
}

TEST(LogicAnim, TheLowSpeedLayerFollowsTheSpeedOnlyWhileSlowAndUpright) {
  struct Case {
    const char* name;
    float kmh;
    Vec3 euler;    // the bicycle's pose
    float weight;  // layer 3 afterwards (it starts at 0.2)
  };
  const Case cases[] = {
      {"7.5 km/h upright", 7.5f, {0, 30, 0}, 0.5f},        {"at rest", 0, {0, 0, 0}, 1},
      {"slow, leaning 8 degrees", 7.5f, {0, 0, 8}, 0.5f},  {"16 km/h", 16, {0, 0, 0}, 0.2f},
      {"slow, rolled 20 degrees", 7.5f, {0, 0, 20}, 0.2f}, {"slow, pitched 20 degrees down", 7.5f, {340, 0, 0}, 0.2f},
  };
  for (const Case& c : cases) {
    Rider r;
    r.animator->setLayerWeight(3, 0.2f);
    r.bike->setEulerAngles(c.euler);
    r.body->setVelocity(r.bike->forward() * (c.kmh / 3.6f));
    r.world.frames(1);
    EXPECT_NEAR(r.animator->getLayerWeight(3), c.weight, 1e-3f) << c.name;
    EXPECT_EQ(r.animator->getLayerWeight(2), 0) << c.name;
  }
}

TEST(LogicAnim, TheIkPassPinsTheHandsAndSetsTheLookAt) {
  Rider r;
  r.world.frames(1);
  for (AvatarIKGoal g : {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand}) {
    EXPECT_EQ(r.animator->getIKPositionWeight(g), 1);
    EXPECT_EQ(r.animator->getIKRotationWeight(g), 1);
  }
  EXPECT_EQ(r.animator->getIKPosition(AvatarIKGoal::RightHand), r.logic->IK_rightHandTarget->position());
  EXPECT_EQ(r.animator->lookAtPosition(), r.camPoint->position());
  EXPECT_EQ(r.animator->lookAtWeight(), 0.5f);
}

TEST(LogicAnim, WithoutHandTargetsTheIkPassStillSetsTheLookAt) {
  Rider r(false);
  r.world.frames(1);
  for (AvatarIKGoal g : {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand}) {
    EXPECT_EQ(r.animator->getIKPositionWeight(g), 0);
    EXPECT_EQ(r.animator->getIKRotationWeight(g), 0);
  }
  EXPECT_EQ(r.animator->lookAtPosition(), r.camPoint->position());
  EXPECT_EQ(r.animator->lookAtWeight(), 0.5f);
}

TEST(LogicAnim, APointOfInterestNearEnoughIsLookedAtWhileActive) {
  Rider r;
  Node& poi = r.bike->addChild("poi01");
  poi.setLocalPosition({5, 1, 3});
  r.logic->poi01 = &poi;
  r.logic->distanceToPoi = 8;
  r.world.frames(1);
  EXPECT_EQ(r.logic->lookPoint, &poi);
  EXPECT_EQ(r.animator->lookAtPosition(), poi.position());
  poi.setActive(false);
  r.world.frames(1);
  EXPECT_EQ(r.logic->lookPoint, r.camPoint);
  poi.setActive(true);
  r.logic->distanceToPoi = 5;  // 5.9 m away: too far
  r.world.frames(1);
  EXPECT_EQ(r.logic->lookPoint, r.camPoint);
}

TEST(LogicAnim, WithoutItsPhysicsJointNothingRuns) {
  Rider r;
  r.logic->fakeCharPhysJoint = nullptr;
  r.hub->Horizontal = 1;
  r.world.frames(10);
  EXPECT_EQ(r.logic->bikerLeanAngle, 0);
}

TEST(LogicAnim, TheSceneDumpCarriesTheBlendValuesLayerWeightsAndTheRagdollFlag) {
  Rider r;
  r.hub->Horizontal = 1;
  r.hub->Vertical = -0.3f;
  r.animator->setLayerWeight(1, 0.25f);
  r.world.frames(6);
  const auto dump = nlohmann::json::parse(r.world.engine.dumpSceneJson());
  const nlohmann::json* logic = nullptr;
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& n) {
    for (auto& c : n["components"])
      if (c["type"] == "Logic_anim") logic = &c;
    for (auto& ch : n["children"]) walk(ch);
  };
  for (auto& n : dump["nodes"]) walk(n);
  ASSERT_NE(logic, nullptr);
  EXPECT_FLOAT_EQ((*logic)["lean"].get<float>(), r.logic->bikerLeanAngle);
  EXPECT_FLOAT_EQ((*logic)["moveAlong"].get<float>(), -0.1f);
  EXPECT_EQ((*logic)["reverseSpeed"].get<float>(), 0);
  EXPECT_EQ((*logic)["layerWeights"], (nlohmann::json{1.0f, 0.25f, 0.0f, 1.0f}));
  EXPECT_EQ((*logic)["ragdollLaunched"], false);
}

}  // namespace
