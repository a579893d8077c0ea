/*
 * Checks that ConfigurableJoint holds its constraints while a body is driven against them. One
 * test twists a hinged bar with a steady torque and measures its angle from the starting pose; the
 * other lets a body swing from a kinematic one and measures the distance between them.
 */
#include <cmath>

#include "physics_fixture.h"

namespace physics_test {
namespace {

struct LimitCase {
  float limit;  // degrees
};

class AngularLimit : public PhysicsFixture, public ::testing::WithParamInterface<LimitCase> {};

// A bar hinged to the world about z (everything else locked), twisted hard.
TEST_P(AngularLimit, ZLimitHoldsUnderATorqueAndFollowsLiveChanges) {
  Node& n = root("bar", {0, 2, 0});
  n.addComponent<BoxCollider>().size = {0.2f, 1, 0.2f};
  RigidBody& rb = n.addComponent<RigidBody>();
  rb.useGravity = false;
  rb.mass = 5;
  auto& j = n.addComponent<ConfigurableJoint>();
  j.xMotion = j.yMotion = j.zMotion = JointMotion::Locked;
  j.angularXMotion = j.angularYMotion = JointMotion::Locked;
  j.angularZMotion = JointMotion::Limited;
  j.angularZLimit.limit = GetParam().limit;
  for (float dir : {1.0f, -1.0f}) {
    for (int i = 0; i < 100; ++i) {
      // A continuous torque lasts one step, so it is applied again before each one. The second
      // direction starts from the positive limit and has to swing through to the negative one.
      rb.addTorque({0, 0, dir * 50});
      simulate(0.02f);
      float a = std::fabs(angle(n.rotation(), Quat{}));
      ASSERT_LT(a, GetParam().limit + 2) << "step " << i;
    }
    EXPECT_NEAR(std::fabs(angle(n.rotation(), Quat{})), GetParam().limit, 2.0f);
    EXPECT_LT(n.position().length() - 2, 0.01f);  // anchored
  }
  // The bar is resting at its old negative limit, up to 60 degrees out, so the narrower range must
  // pull it back in and not merely stop further motion.
  j.setAngularZLimit({3, 0});
  for (int i = 0; i < 100; ++i) {
    rb.addTorque({0, 0, 50});
    simulate(0.02f);
  }
  EXPECT_LT(std::fabs(angle(n.rotation(), Quat{})), 5.0f);
  // Only z turned.
  Vec3 up = n.up();
  EXPECT_NEAR(up.z, 0, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Limits, AngularLimit, ::testing::Values(LimitCase{30}, LimitCase{10}, LimitCase{60}));

TEST_F(PhysicsFixture, JointToABodyKeepsTheAnchorTogether) {
  RigidBody& a = dynamicBox("a", {0, 5, 0}, {1, 1, 1}, 1);
  a.isKinematic = true;
  RigidBody& b = dynamicBox("b", {0, 3, 0}, {0.5f, 0.5f, 0.5f}, 1);
  auto& j = b.node().addComponent<ConfigurableJoint>();
  j.connectedBody = &a;
  // The anchor is in b's local space: 3 + 2 puts it at y 5.
  j.anchor = {0, 2, 0};  // at a's centre
  j.xMotion = j.yMotion = j.zMotion = JointMotion::Locked;
  b.setVelocity({3, 0, 0});
  simulate(2);
  // A pendulum of length 2 about a's centre.
  EXPECT_NEAR(distance(b.node().position(), a.node().position()), 2, 0.02f);
}

}  // namespace
}  // namespace physics_test
