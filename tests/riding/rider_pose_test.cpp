// The rider on the real bicycle: feet on the pedals round the whole crank turn in every
// blend of lean and posture, hands on the grips as the bar turns.

#include <gtest/gtest.h>

#include "field_fixture.h"
#include "platform/anim/animator.h"
#include "scenes/rider.h"

namespace {

using platform::HumanBone;
using platform::Vec3;
using ridetest::Field;

TEST(RiderPose, FeetStayOnThePedalsOverAFullCrankTurnInEveryBlend) {
  Field f;
  auto* animator = f.bike->find("rider")->getComponent<platform::Animator>();
  // The cast gives null when the animator's source is some other pose class, and the assert then
  // ends the test before `poses` is used.
  auto poses = std::dynamic_pointer_cast<scenes::RiderPoses>(animator->source);
  ASSERT_TRUE(poses);
  struct Blend {
    float lean, moveAlong, reverseSpeed;
  };
  const Blend blends[] = {{0, 0, 0},  {1, 0, 0},    {-1, 0, 0},  {0, 1, 0},
                          {0, -1, 0}, {0.6f, 1, 0}, {-1, -1, 0}, {0, 0, 1}};
  // Each blend meets 24 crank angles, 0 to 345 in steps of 15, for both feet: 8 x 24 x 2 = 384
  // checks.
  for (const Blend& b : blends)
    for (int crank = 0; crank < 360; crank += 15) {
      poses->setCrankDegrees(float(crank));
      // The pose goes straight onto the skeleton and no frame runs in this loop, so the feet stand
      // where the pose itself puts them.
      animator->skeleton.apply(poses->riding(b.lean, b.moveAlong, b.reverseSpeed));
      for (float side : {-1.0f, 1.0f}) {
        // `pedal` and the ankle offset are in the bicycle's space, while a bone's position is in
        // the world's, so the sum is transformed before the two are compared.
        const Vec3 want = f.bike->transformPoint(poses->pedal(side) + scenes::kAnkleOverPedal);
        const Vec3 foot = animator->skeleton.bone(side > 0 ? HumanBone::RightFoot : HumanBone::LeftFoot)->position();
        EXPECT_LT((foot - want).length(), 0.01f)
            << "lean " << b.lean << " moveAlong " << b.moveAlong << " crank " << crank << " side " << side;
      }
    }
}

TEST(RiderPose, HandsHoldTheGripsAsTheBarTurns) {
  Field f;
  f.world.frames(5);
  auto* rider = f.bike->find("rider");
  auto* animator = rider->getComponent<platform::Animator>();
  // The last step swings the bar from one full side to the other.
  for (float steer : {0.0f, 1.0f, -1.0f}) {
    f.hub->Horizontal = steer;
    f.hub->Vertical = 0.3f;
    f.world.frames(20);
    for (bool right : {false, true}) {
      const Vec3 hand = animator->skeleton.bone(right ? HumanBone::RightHand : HumanBone::LeftHand)->position();
      // The target is read after the 20 frames, where the turned bar has carried it.
      const Vec3 goal = (right ? f.logic->IK_rightHandTarget : f.logic->IK_leftHandTarget)->position();
      EXPECT_LT((hand - goal).length(), 0.01f) << "steer " << steer << (right ? " right" : " left");
    }
  }
}

}  // namespace
