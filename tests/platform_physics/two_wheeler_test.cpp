// A two-wheeler on raycast wheels: both wheels on the centre line, the centre of mass hung
// below the axles, the bicycle's numbers. Holding on a slope with one locked wheel, the
// wheels' spin after the body is teleported or its velocity set, and lean angles past the
// point where the rays leave the ground.

#include <cmath>

#include "physics_fixture.h"

namespace physics_test {
namespace {

constexpr float kMass = 85;             // kg, bicycle and rider
constexpr float kHalfBase = 0.55f;      // m, centre to axle
constexpr float kGradeDegrees = 6.84f;  // a 12 % slope: atan(0.12)

struct TwoWheeler {
  RigidBody* body = nullptr;
  WheelCollider* front = nullptr;
  WheelCollider* rear = nullptr;
};

class TwoWheelerFixture : public PhysicsFixture {
 protected:
  // Origin at axle height; `rot` pitches or leans it.
  TwoWheeler bike(Vec3 pos, Quat rot = {}, float stiffness = 1.2f) {
    Node& n = root("bike", pos);
    n.setRotation(rot);
    Node& frame = n.addChild("frame");
    frame.setLocalPosition({0, 0.38f, 0});
    frame.addComponent<BoxCollider>().size = {0.2f, 0.5f, 1.3f};
    TwoWheeler b;
    b.body = &n.addComponent<RigidBody>();
    b.body->mass = kMass;
    b.body->setInertiaTensor({60, 12, 70});
    b.body->setCenterOfMass({0, -0.82f, 0});
    b.body->angularDrag = 7;
    b.body->maxAngularVelocity = 20;
    for (int i = 0; i < 2; ++i) {
      Node& w = n.addChild(i == 0 ? "front" : "rear");
      w.setLocalPosition({0, 0, i == 0 ? kHalfBase : -kHalfBase});
      auto& wc = w.addComponent<WheelCollider>();
      wc.radius = 0.34f;
      wc.mass = 2;
      wc.wheelDampingRate = 0.06f;
      wc.suspensionDistance = 0.12f;
      wc.suspensionSpring = {12000, 1100, 0.5f};
      wc.forwardFriction.stiffness = stiffness;
      wc.sidewaysFriction.stiffness = 0.6f;
      (i == 0 ? b.front : b.rear) = &wc;
    }
    return b;
  }
  void slope12() { root("terrain").addComponent<TerrainCollider>().heightfield = slope(kGradeDegrees); }
  void flatGround() { staticBox("ground", {0, -0.5f, 0}, {400, 1, 400}); }
  // Axle height of the body resting on its springs: radius + travel - (target x travel +
  // half the weight / spring).
  static constexpr float kRide = 0.34f + 0.12f - (0.5f * 0.12f + kMass * 9.81f / 2 / 12000);
};

struct HoldCase {
  const char* name;
  bool lockFront, lockRear;
  float stiffness;  // forward grip
  int substeps;
};

class LockedWheelHold : public TwoWheelerFixture, public ::testing::WithParamInterface<HoldCase> {};

// Static friction of the locked wheel (up to curve x load x stiffness) holds the whole body:
// the free wheel cannot hold against a steady pull, so the locked one must take all of it.
TEST_P(LockedWheelHold, StandsStillOnTheSlopeForTenSeconds) {
  const HoldCase& c = GetParam();
  world->wheelSubsteps = c.substeps;
  slope12();
  TwoWheeler b = bike({0, kRide, 0}, Quat::euler(kGradeDegrees, 0, 0), c.stiffness);
  b.front->brakeTorque = c.lockFront ? 1e15f : 0.0f;
  b.rear->brakeTorque = c.lockRear ? 1e15f : 0.0f;
  simulate(2);
  const Vec3 settled = b.body->node().position();
  simulate(10);
  EXPECT_LT(distance(b.body->node().position(), settled), 0.001f) << c.name;
  EXPECT_LT(b.body->velocity().length(), 0.001f) << c.name;
  if (c.lockFront) {
    EXPECT_EQ(b.front->rpm(), 0.0f) << c.name;
  }
  if (c.lockRear) {
    EXPECT_EQ(b.rear->rpm(), 0.0f) << c.name;
  }
  // Upright: nothing tipped it while it stood.
  EXPECT_GT(b.body->node().up().y, 0.98f) << c.name;

  // Released, it rolls down: the free wheels were never sticky.
  b.front->brakeTorque = b.rear->brakeTorque = 0;
  simulate(2);
  // Pull minus the spin inertia of two wheels (1/2 m r^2 / r^2 each): about 1.1 m/s^2.
  const float accel = kMass * 9.81f * std::sin(kGradeDegrees * kDeg2Rad) / (kMass + 2 * 0.5f * 2);
  EXPECT_GT(b.body->velocity().z, 0.8f * accel * 2) << c.name;
  EXPECT_GT(b.front->rpm(), 0.0f) << c.name;
  EXPECT_GT(b.rear->rpm(), 0.0f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Wheels, LockedWheelHold,
                         ::testing::Values(HoldCase{"front", true, false, 1.2f, 4},
                                           HoldCase{"front, high grip", true, false, 3, 4},
                                           HoldCase{"front, 16 substeps", true, false, 1.2f, 16},
                                           HoldCase{"rear", false, true, 1.2f, 4},
                                           HoldCase{"both", true, true, 1.2f, 4}));

TEST_F(TwoWheelerFixture, FreeWheelsRollDownWithOneBrakeDragging) {
  // A brake below what locks the wheel slows the roll but is not a hold: the body moves.
  slope12();
  TwoWheeler b = bike({0, kRide, 0}, Quat::euler(kGradeDegrees, 0, 0));
  b.front->brakeTorque = 5;  // N m: about 15 N at the contact, a sixth of the pull
  simulate(3);
  EXPECT_GT(b.body->velocity().z, 1.0f);
  EXPECT_GT(b.front->rpm(), 0.0f);
}

// A bicycle rolling on the flat at about 5 m/s, its wheels spinning to match.
class SpinFollowsBody : public TwoWheelerFixture {
 protected:
  TwoWheeler rollingBike() {
    flatGround();
    TwoWheeler b = bike({0, kRide, 0});
    simulate(0.5f);
    b.body->setVelocity({0, 0, 5});
    b.rear->motorTorque = 20;
    simulate(1);
    b.rear->motorTorque = 0;
    simulate(0.2f);
    return b;
  }
};

TEST_F(SpinFollowsBody, TeleportResetsTheSpin) {
  TwoWheeler b = rollingBike();
  ASSERT_GT(b.rear->rpm(), 100.0f);
  ASSERT_GT(b.front->rpm(), 100.0f);
  // Moved by code into the air, keeping its velocity: no ground to spin the wheels up again,
  // so what they read after the step is what the teleport left (the rolling damping takes a
  // little of a spin, not all of it).
  b.body->node().setPosition({0, 30, 0});
  simulate(0.02f);
  ASSERT_FALSE(b.rear->isGrounded());
  EXPECT_EQ(b.front->rpm(), 0.0f);
  EXPECT_EQ(b.rear->rpm(), 0.0f);
}

TEST_F(SpinFollowsBody, SpawnStopsTheWheelsWithTheBody) {
  // What a respawn does: node moved, velocity and angular velocity zeroed.
  TwoWheeler b = rollingBike();
  ASSERT_GT(b.rear->rpm(), 100.0f);
  const Vec3 spot{20, kRide, 0};
  b.body->node().setPosition(spot);
  b.body->node().setRotation({});
  b.body->setVelocity({});
  b.body->setAngularVelocity({});
  simulate(5 * 0.02f);
  EXPECT_LT(std::fabs(b.rear->rpm()), 1.0f);
  EXPECT_LT(std::fabs(b.front->rpm()), 1.0f);
  const Vec3 moved = b.body->node().position() - spot;
  EXPECT_LT(std::hypot(moved.x, moved.z), 0.01f);  // along the ground: no roll on
}

struct VelocityCase {
  float forward;  // m/s along the body's forward axis
};

class SetVelocity : public SpinFollowsBody, public ::testing::WithParamInterface<VelocityCase> {};

TEST_P(SetVelocity, SetsTheSpinToRollAtTheNewSpeed) {
  TwoWheeler b = rollingBike();
  const float v = GetParam().forward;
  b.body->setVelocity(b.body->node().forward() * v);
  const float rpm = v / 0.34f * 60 / (2 * kPi);
  EXPECT_NEAR(b.front->rpm(), rpm, 0.01f + 1e-4f * std::fabs(rpm));
  EXPECT_NEAR(b.rear->rpm(), rpm, 0.01f + 1e-4f * std::fabs(rpm));
  // And the body rolls on at that speed without a jolt from the tyres.
  simulate(0.1f);
  EXPECT_NEAR(b.body->velocity().z, v, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SetVelocity, ::testing::Values(VelocityCase{0}, VelocityCase{2}, VelocityCase{-3}));

TEST_F(SpinFollowsBody, AnImpulseLeavesTheSpinToTheTyres) {
  // Pushes are forces, not a new state: the tyres bring the wheels up to speed.
  TwoWheeler b = rollingBike();
  const float before = b.rear->rpm();
  b.body->addForce({0, 0, kMass * 2}, ForceMode::Impulse);
  EXPECT_EQ(b.rear->rpm(), before);
}

struct LeanCase {
  float degrees;  // roll about the forward axis
};

class DeepLean : public TwoWheelerFixture, public ::testing::WithParamInterface<LeanCase> {};

// Past 40..45 degrees the rays miss the ground and the wheels lose it; nothing may blow up on
// the way: spring forces stay within what the spring and damper can give over the travel,
// velocities stay bounded, nothing becomes NaN.
TEST_P(DeepLean, WheelsLosingTheGroundStayBoundedAndFinite) {
  flatGround();
  const float lean = GetParam().degrees;
  // Leaned about the line through the tyres' contacts.
  const Quat tilt = Quat::angleAxis(lean, Vec3::forward());
  const Vec3 contact{0, 0, 0};
  TwoWheeler b = bike(contact + tilt * Vec3{0, kRide, 0}, tilt);
  b.rear->motorTorque = 40;
  b.front->steerAngle = 20;
  const WheelCollider& w = *b.front;
  const float bound =
      w.suspensionSpring.spring * w.suspensionDistance + w.suspensionSpring.damper * w.suspensionDistance / 0.02f;
  for (int i = 0; i < 150; ++i) {
    if (i == 75) b.rear->brakeTorque = 1e15f;
    engine->frame(0.02);
    for (WheelCollider* wc : {b.front, b.rear}) {
      ASSERT_TRUE(std::isfinite(wc->rpm())) << lean << " step " << i;
      ASSERT_TRUE(std::isfinite(wc->compression())) << lean << " step " << i;
      WheelHit hit;
      if (wc->getGroundHit(hit)) {
        ASSERT_TRUE(std::isfinite(hit.force) && hit.force >= 0 && hit.force <= bound) << lean << " step " << i;
        ASSERT_TRUE(std::isfinite(hit.forwardSlip) && std::isfinite(hit.sidewaysSlip)) << lean << " step " << i;
      }
      Vec3 p;
      Quat q;
      wc->getWorldPose(p, q);
      ASSERT_TRUE(std::isfinite(p.x + p.y + p.z + q.x + q.y + q.z + q.w)) << lean << " step " << i;
    }
    const Vec3 v = b.body->velocity();
    ASSERT_TRUE(std::isfinite(v.x + v.y + v.z)) << lean << " step " << i;
    ASSERT_LT(v.length(), 20.0f) << lean << " step " << i;
    ASSERT_LE(b.body->angularVelocity().length(), b.body->maxAngularVelocity * 1.001f) << lean << " step " << i;
    const Vec3 p = b.body->node().position();
    ASSERT_TRUE(std::isfinite(p.x + p.y + p.z)) << lean << " step " << i;
    ASSERT_GT(p.y, -0.5f) << lean << " step " << i;  // never through the ground
  }
}

INSTANTIATE_TEST_SUITE_P(Angles, DeepLean,
                         ::testing::Values(LeanCase{30}, LeanCase{42}, LeanCase{45}, LeanCase{50}, LeanCase{65},
                                           LeanCase{90}));

}  // namespace
}  // namespace physics_test
