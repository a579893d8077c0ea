// The two-bone solver and the look-at on a bare arm of nodes.

#include <gtest/gtest.h>

#include "platform/anim/ik.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"

namespace {

using platform::Node;
using platform::Quat;
using platform::Vec3;

// A right arm hanging from a shoulder at (0.2, 1.4, 0): 0.30 m upper arm, 0.26 m forearm,
// slightly bent forwards so the elbow has a plane to bend in.
struct Arm {
  platform::Engine engine;
  platform::Scene scene{engine, 0, "arm"};
  Node* shoulder;
  Node* elbow;
  Node* hand;
  Arm() {
    shoulder = &scene.createRoot("shoulder");
    shoulder->setPosition({0.2f, 1.4f, 0});
    elbow = &shoulder->addChild("elbow");
    elbow->setLocalPosition({0, -0.30f, 0});
    elbow->setLocalRotation(Quat::angleAxis(-20, Vec3::right()));
    hand = &elbow->addChild("hand");
    hand->setLocalPosition({0, -0.26f, 0});
  }
};

TEST(TwoBoneIk, ReachableTargetsAreMetWithinACentimetreAndTheBonesKeepTheirLengths) {
  struct Case {
    const char* name;
    Vec3 target;
    Quat rotation;
  };
  const Case cases[] = {
      {"forward and down", {0.35f, 0.95f, 0.30f}, Quat::euler(30, 0, 0)},
      {"close to the shoulder", {0.25f, 1.2f, 0.15f}, Quat::euler(0, 90, 0)},
      {"across the body", {-0.1f, 1.1f, 0.3f}, Quat::euler(0, 0, 45)},
      {"nearly straight out", {0.2f, 1.4f, 0.55f}, Quat::euler(-10, 20, 5)},
  };
  for (const Case& c : cases) {
    Arm arm;
    platform::solveTwoBone(*arm.shoulder, *arm.elbow, *arm.hand, c.target, c.rotation, 1, 1, {}, 0);
    EXPECT_LT((arm.hand->position() - c.target).length(), 0.01f) << c.name;
    EXPECT_LT(platform::angle(arm.hand->rotation(), c.rotation), 0.5f) << c.name;
    EXPECT_NEAR((arm.elbow->position() - arm.shoulder->position()).length(), 0.30f, 1e-4f) << c.name;
    EXPECT_NEAR((arm.hand->position() - arm.elbow->position()).length(), 0.26f, 1e-4f) << c.name;
  }
}

TEST(TwoBoneIk, AnOutOfReachTargetStraightensTheArmTowardsIt) {
  Arm arm;
  const Vec3 far{0.2f, 1.4f, 2.0f};
  platform::solveTwoBone(*arm.shoulder, *arm.elbow, *arm.hand, far, {}, 1, 0, {}, 0);
  const Vec3 reach = arm.hand->position() - arm.shoulder->position();
  EXPECT_NEAR(reach.length(), 0.56f, 0.002f);
  EXPECT_GT(dot(reach.normalized(), (far - arm.shoulder->position()).normalized()), 0.9999f);
}

TEST(TwoBoneIk, WeightsBlendFromThePoseToTheGoal) {
  Arm arm;
  const Vec3 start = arm.hand->position();
  const Quat startRotation = arm.hand->rotation();
  const Vec3 target{0.35f, 0.95f, 0.30f};
  const Quat turn = Quat::euler(0, 80, 0);
  platform::solveTwoBone(*arm.shoulder, *arm.elbow, *arm.hand, target, turn, 0.5f, 0, {}, 0);
  EXPECT_LT((arm.hand->position() - (start + target) * 0.5f).length(), 0.005f);
  // No rotation weight: the hand keeps its rotation relative to the forearm.
  Arm untouched;
  platform::solveTwoBone(*untouched.shoulder, *untouched.elbow, *untouched.hand, start, turn, 0, 0, {}, 0);
  EXPECT_LT(platform::angle(untouched.hand->rotation(), startRotation), 0.01f);
}

TEST(TwoBoneIk, TheElbowBendsTowardsTheHint) {
  const Vec3 target{0.2f, 1.0f, 0.2f};
  for (float side : {1.0f, -1.0f}) {
    Arm arm;
    const Vec3 hint = arm.shoulder->position() + Vec3{side * 1.0f, -0.2f, 0};
    platform::solveTwoBone(*arm.shoulder, *arm.elbow, *arm.hand, target, {}, 1, 0, hint, 1);
    EXPECT_LT((arm.hand->position() - target).length(), 0.01f);
    // The elbow lies off the shoulder-hand line on the hint's side.
    EXPECT_GT((arm.elbow->position().x - arm.shoulder->position().x) * side, 0.05f) << side;
  }
}

TEST(LookAt, TurnsTheFaceByTheWeightAndNoFurtherThanTheLimit) {
  platform::Engine engine;
  platform::Scene scene{engine, 0, "head"};
  Node& neck = scene.createRoot("neck");
  Node& head = neck.addChild("head");
  head.setLocalPosition({0, 0.1f, 0});
  // A point 40 degrees to the right: half weight turns the face 20 degrees.
  const Vec3 at = head.position() + Quat::angleAxis(40, Vec3::up()) * Vec3::forward() * 5;
  platform::lookAt(&neck, head, at, 0.5f);
  const float turned = std::acos(std::clamp(dot(head.forward(), Vec3::forward()), -1.0f, 1.0f)) * platform::kRad2Deg;
  EXPECT_NEAR(turned, 20, 0.5f);
  EXPECT_GT(head.forward().x, 0);  // towards the point
  // Straight behind: full weight stops at the 70 degree limit.
  Node& neck2 = scene.createRoot("neck2");
  Node& head2 = neck2.addChild("head");
  platform::lookAt(&neck2, head2, head2.position() - Vec3::forward() * 3 + Vec3{0.01f, 0, 0}, 1);
  const float limited = std::acos(std::clamp(dot(head2.forward(), Vec3::forward()), -1.0f, 1.0f)) * platform::kRad2Deg;
  EXPECT_NEAR(limited, 70, 0.5f);
}

}  // namespace
