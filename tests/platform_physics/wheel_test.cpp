#include <cmath>
#include <cstring>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// A 1,500 kg box on four wheels with the typical car numbers; centre of mass in the middle
// of the wheels, so each wheel carries a quarter of the weight.
struct Car {
  RigidBody* body = nullptr;
  WheelCollider* wheels[4] = {};  // front left, front right, rear left, rear right
};

constexpr float kCarMass = 1500;

Car makeCar(PhysicsFixture& f, Node& n) {
  Car car;
  Node& chassis = n.addChild("chassis");
  chassis.setLocalPosition({0, 0.3f, 0});
  chassis.addComponent<BoxCollider>().size = {1.6f, 0.4f, 3.8f};
  car.body = &n.addComponent<RigidBody>();
  car.body->mass = kCarMass;
  car.body->angularDrag = 0.05f;
  int i = 0;
  for (float z : {1.3f, -1.3f})
    for (float x : {-0.8f, 0.8f}) {
      Node& w = n.addChild("wheel" + std::to_string(i));
      w.setLocalPosition({x, 0, z});
      car.wheels[i] = &w.addComponent<WheelCollider>();
      car.wheels[i]->radius = 0.35f;
      ++i;
    }
  (void)f;
  return car;
}

class WheelFixture : public PhysicsFixture {
 protected:
  Car car(Vec3 pos, Quat rot = {}) {
    Node& n = root("car", pos);
    n.setRotation(rot);
    return makeCar(*this, n);
  }
  void flatGround() { staticBox("ground", {0, -0.5f, 0}, {400, 1, 400}); }
};

TEST_F(WheelFixture, SettlesAtTheSpringCompressionForItsWeight) {
  flatGround();
  Car c = car({0, 0.6f, 0});
  simulate(4);
  const JointSpring& s = c.wheels[0]->suspensionSpring;
  float susp = c.wheels[0]->suspensionDistance;
  float expect = s.targetPosition * susp + kCarMass * 9.81f / 4 / s.spring;
  for (WheelCollider* w : c.wheels) {
    EXPECT_TRUE(w->isGrounded());
    EXPECT_NEAR(w->compression(), expect, 0.004f);
    WheelHit hit;
    ASSERT_TRUE(w->getGroundHit(hit));
    EXPECT_NEAR(hit.force, kCarMass * 9.81f / 4, kCarMass * 9.81f / 4 * 0.03f);
    EXPECT_NEAR(hit.point.y, 0, 1e-3f);
    // The drawn wheel touches the ground.
    Vec3 p;
    Quat q;
    w->getWorldPose(p, q);
    EXPECT_NEAR(p.y, w->radius, 0.005f);
  }
  EXPECT_LT(c.body->velocity().length(), 0.01f);
}

TEST_F(WheelFixture, AirborneWheelHangsAtFullExtension) {
  Car c = car({0, 50, 0});
  simulate(0.1f);
  for (WheelCollider* w : c.wheels) {
    EXPECT_FALSE(w->isGrounded());
    WheelHit hit;
    EXPECT_FALSE(w->getGroundHit(hit));
    Vec3 p;
    Quat q;
    w->getWorldPose(p, q);
    EXPECT_NEAR(p.y, w->node().position().y - w->suspensionDistance, 1e-4f);
  }
}

struct DriveCase {
  float torque;  // N m per rear wheel
};

class Drive : public WheelFixture, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(Drive, MotorTorqueAcceleratesTheCarAndRpmHasItsSign) {
  flatGround();
  Car c = car({0, 0.5f, 0});
  simulate(1);
  float z0 = c.body->node().position().z;
  c.wheels[2]->motorTorque = c.wheels[3]->motorTorque = GetParam().torque;
  simulate(3);
  float v = c.body->velocity().z;
  float sign = GetParam().torque > 0 ? 1.0f : -1.0f;
  EXPECT_GT(v * sign, 1.0f);
  EXPECT_GT((c.body->node().position().z - z0) * sign, 1.0f);
  for (WheelCollider* w : c.wheels) {
    EXPECT_GT(w->rpm() * sign, 0.0f);
    // Moderate torque rolls without much slip: the free front wheels match the speed closely.
    float surface = w->rpm() * 2 * kPi / 60 * w->radius;
    if (w == c.wheels[0] || w == c.wheels[1]) {
      EXPECT_NEAR(surface, v, 0.05f * std::fabs(v) + 0.05f);
    }
  }
  // The car drives straight.
  EXPECT_LT(std::fabs(c.body->node().position().x), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Torques, Drive, ::testing::Values(DriveCase{400}, DriveCase{1200}, DriveCase{-400}));

TEST_F(WheelFixture, SteeringTurnsTheCarToTheRight) {
  flatGround();
  Car c = car({0, 0.5f, 0});
  c.wheels[2]->motorTorque = c.wheels[3]->motorTorque = 500;
  simulate(2);
  c.wheels[0]->steerAngle = c.wheels[1]->steerAngle = 15;
  simulate(2);
  EXPECT_GT(c.body->node().position().x, 0.5f);
  EXPECT_GT(c.body->angularVelocity().y, 0.05f);  // positive yaw turns +z towards +x
}

struct HoldCase {
  float brake;  // N m
};

class BrakeHold : public WheelFixture, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(BrakeHold, LockedWheelsHoldTheCarStillOnASlope) {
  auto& t = root("terrain").addComponent<TerrainCollider>();
  t.heightfield = slope(12);
  Quat pitch = Quat::euler(12, 0, 0);  // nose down the slope (+z goes down)
  Car c = car({0, 0.55f, 0}, pitch);
  for (WheelCollider* w : c.wheels) w->brakeTorque = GetParam().brake;
  simulate(2);
  Vec3 p0 = c.body->node().position();
  simulate(5);
  Vec3 p1 = c.body->node().position();
  EXPECT_LT(distance(p0, p1), 0.02f);
  EXPECT_LT(c.body->velocity().length(), 0.02f);
  for (WheelCollider* w : c.wheels) {
    EXPECT_EQ(w->rpm(), 0.0f);
    EXPECT_TRUE(std::isfinite(w->compression()));
  }
  // Releasing the brakes lets it roll down.
  for (WheelCollider* w : c.wheels) w->brakeTorque = 0;
  simulate(2);
  EXPECT_GT(c.body->velocity().z, 1.0f);
  EXPECT_GT(c.wheels[0]->rpm(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Locked, BrakeHold, ::testing::Values(HoldCase{5000}, HoldCase{1e9f}, HoldCase{1e15f}));

TEST_F(WheelFixture, BrakeStopsTheSpinButNeverReversesIt) {
  Car c = car({0, 50, 0});
  c.body->useGravity = false;
  WheelCollider& w = *c.wheels[0];
  w.motorTorque = 50;
  simulate(0.5f);
  ASSERT_GT(w.rpm(), 0.0f);
  w.motorTorque = 0;
  w.brakeTorque = 1e15f;
  simulate(0.02f);
  EXPECT_EQ(w.rpm(), 0.0f);
  simulate(0.2f);
  EXPECT_EQ(w.rpm(), 0.0f);
}

// A short script with everything the bicycle does: drive, steer, brake, move the centre of
// mass, a slope; two runs in fresh worlds must agree to the bit.
std::vector<float> script() {
  struct Run : PhysicsFixture {
    void TestBody() override {}
  } f;
  f.SetUp();
  auto& t = f.root("terrain").addComponent<TerrainCollider>();
  t.heightfield = slope(8);
  Node& n = f.root("car", {0, 0.6f, 0});
  Car c = makeCar(f, n);
  RigidBody& box = f.dynamicBox("crate", {0.3f, 3, 6}, {0.5f, 0.5f, 0.5f}, 20);
  std::vector<float> trace;
  for (int i = 0; i < 300; ++i) {
    c.wheels[2]->motorTorque = c.wheels[3]->motorTorque = i < 150 ? 600.0f : 0.0f;
    c.wheels[0]->steerAngle = c.wheels[1]->steerAngle = 10 * std::sin(float(i) * 0.05f);
    for (WheelCollider* w : c.wheels) w->brakeTorque = i > 250 ? 1e15f : 0.0f;
    if (i % 40 == 0) c.body->setCenterOfMass({0, -0.1f * float(i % 3), 0.05f});
    c.body->drag = c.body->velocity().length() / 210;
    f.engine->frame(0.02);
    Vec3 p = c.body->node().position();
    Quat q = c.body->node().rotation();
    Vec3 b = box.node().position();
    trace.insert(trace.end(),
                 {p.x, p.y, p.z, q.x, q.y, q.z, q.w, c.wheels[0]->rpm(), c.wheels[3]->rpm(), b.x, b.y, b.z});
  }
  f.TearDown();
  return trace;
}

TEST(PhysicsDeterminism, SameScriptGivesBitIdenticalResults) {
  std::vector<float> a = script(), b = script();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  // The script did move things (a frozen world would also be identical).
  EXPECT_GT(std::fabs(a[a.size() - 10]), 0.0f);
  EXPECT_GT(std::fabs(a[a.size() - 12 + 2] - a[2]), 1.0f);
}

}  // namespace
}  // namespace physics_test
