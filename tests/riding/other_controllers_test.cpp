// The reduced bicycle controller, the lean controller and the keyboard test vehicles.

#include <cmath>

#include <gtest/gtest.h>

#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "playerdata/pref_keys.h"
#include "ride_fixture.h"
#include "riding/control_hub.h"
#include "riding/darsk_donustur.h"
#include "riding/kelbo_bike.h"
#include "riding/test_bike.h"

namespace {

using platform::Node;
using platform::Vec3;

// A two-wheel body like the player's bicycle, with `T` as its controller.
template <class T>
struct TwoWheeler {
  T* c = nullptr;
  // Stays null when the builder is called with withHub false; such tests must not touch it.
  riding::controlHub* hub = nullptr;
  platform::RigidBody* body = nullptr;
  platform::WheelCollider *front = nullptr, *rear = nullptr;
  Node* node = nullptr;
  // Its local scale carries the crash state: a test writes z = 1 to request a crash, and the
  // reduced controller answers with y = 1.
  Node* signal = nullptr;
};

// Without `withHub`, "gameScenario" carries no input record.
template <class T, class Wire>
TwoWheeler<T> buildTwoWheeler(ridetest::RideWorld& w, bool ground, float height, Wire wire, bool withHub = true) {
  // Creates the ground, the record, the body and its wheels before the controller, then calls wire
  // inside the load callback, so the controller's references are set before any frame runs. The
  // returned pointers live as long as w's scene.
  TwoWheeler<T> b;
  w.load([&](platform::Scene& scene) {
    if (ground) {
      Node& g = scene.createRoot("Terrain");
      // The box is 1 m thick and centred at -0.5, which puts its upper face at y = 0; heights in
      // the tests are measured from there.
      g.setPosition({0, -0.5f, 0});
      g.addComponent<platform::BoxCollider>().size = {80, 1, 80};
    }
    Node& game = scene.createRoot("gameScenario");
    if (withHub) b.hub = &game.addComponent<riding::controlHub>();
    Node& n = scene.createRoot("bike");
    n.setPosition({0, height, 0});
    b.node = &n;
    b.body = &n.addComponent<platform::RigidBody>();
    b.body->mass = 85;
    b.body->setInertiaTensor({60, 12, 70});
    n.addComponent<platform::BoxCollider>().center = {0, 0.4f, 0};
    auto wheel = [&](const char* name, float z) {
      Node& wn = n.addChild(name);
      wn.setLocalPosition({0, 0, z});
      // Must remain the first child, because the wiring functions fetch the visible wheel with
      // child(0).
      wn.addChild("visual");
      auto& wc = wn.addComponent<platform::WheelCollider>();
      // Radius plus suspension travel is 0.46 m, more than the 0.4 m start height used with
      // ground, so the wheels can reach the surface from the start.
      wc.radius = 0.34f;
      wc.mass = 2;
      wc.suspensionDistance = 0.12f;
      wc.suspensionSpring = {12000, 1100, 0.5f};
      return &wc;
    };
    b.front = wheel("coll_front_wheel", 0.55f);
    b.rear = wheel("coll_rear_wheel", -0.55f);
    Node& com = n.addChild("CoM");
    // For a body at 0.4 m this point lies at -0.42, below the contact surface. A centre of mass
    // there pulls the two-wheeler upright instead of letting it topple.
    com.setLocalPosition({0, -0.82f, 0});
    b.signal = &n.addChild("signal");
    b.signal->setLocalScale({0, 0, 0});
    b.c = &n.addComponent<T>();
    wire(*b.c, b, com);
  });
  return b;
}

void wireDarsk(riding::DarskDönüstür& d, TwoWheeler<riding::DarskDönüstür>& b, Node& com) {
  d.coll_frontWheel = b.front;
  d.coll_rearWheel = b.rear;
  d.meshFrontWheel = b.front->node().child(0);
  d.test = b.signal;
  d.CoM = &com;
  d.EngineTorque = 4;
  // Euler angles are read from 0 to 360, so a window from 40 to 320 means tilted by more than 40
  // degrees to either side; 50 to 310 does the same for 50 degrees.
  d.crashAngle01 = 40;
  d.crashAngle02 = 320;
  d.crashAngle03 = 50;
  d.crashAngle04 = 310;
}

// EngineTorque 4 gives 80 at full input, a factor of 20. An input of -0.3 must not scale this to
// -24: the torque stays at 80, and only an input of 0 clears it.
TEST(ReducedController, NegativeInputKeepsTheDriveTorque) {
  ridetest::RideWorld w;
  auto b = buildTwoWheeler<riding::DarskDönüstür>(w, true, 0.4f, wireDarsk);
  b.hub->Vertical = 1;
  w.frames(6);
  EXPECT_FLOAT_EQ(b.rear->motorTorque, 80);
  b.hub->Vertical = -0.3f;
  w.frames(6);
  EXPECT_FLOAT_EQ(b.rear->motorTorque, 80);  // no brake, no reverse
  EXPECT_FLOAT_EQ(b.front->brakeTorque, 0);
  b.hub->Vertical = 0;
  w.frames(3);
  EXPECT_FLOAT_EQ(b.rear->motorTorque, 0);
}

TEST(ReducedController, FullSteeringAtRestWhateverTheSensitivity) {
  ridetest::RideWorld w;
  // Stored before the build so that the controller finds it at creation. Even with this lowest
  // setting, full input at rest must give the full 20 degrees.
  w.prefs().setInt(playerdata::keys::sens, 0);
  auto b = buildTwoWheeler<riding::DarskDönüstür>(w, true, 0.4f, wireDarsk);
  b.hub->Horizontal = 1;
  w.frames(3);
  EXPECT_NEAR(b.front->steerAngle, 20, 0.05f);  // at rest, give or take the settling roll
  // A static member, so one value is shared by every instance in the process, including those of
  // other tests.
  EXPECT_GE(riding::DarskDönüstür::bikeSpeed, 0);
}

// There is no ground and the body starts at 20 m, so the wheels touch nothing. The level frames
// come first to show that being airborne alone is no crash.
TEST(ReducedController, PitchWindowCrashesEvenInTheAir) {
  ridetest::RideWorld w;
  auto b = buildTwoWheeler<riding::DarskDönüstür>(w, false, 20, wireDarsk);
  w.frames(2);
  EXPECT_FALSE(b.c->crashed);
  // A pitch of -70 reads as 290 degrees, which lies inside both windows set in wireDarsk.
  b.node->setRotation(platform::Quat::euler(-70, 0, 0));  // a wheelie past the window
  w.frames(2);
  EXPECT_TRUE(b.c->isFrontWheelInAir);
  EXPECT_TRUE(b.c->crashed);
  EXPECT_EQ(b.signal->localScale().y, 1);
}

// Without an input record the reduced controller still places its wheels and crashes.
TEST(ReducedController, WithoutInputRecordWheelsAndCrashChecksRun) {
  ridetest::RideWorld w;
  auto b = buildTwoWheeler<riding::DarskDönüstür>(w, true, 0.4f, wireDarsk, /*withHub=*/false);
  ASSERT_EQ(b.c->outsideControls, nullptr);
  w.seconds(0.5);
  EXPECT_FALSE(b.c->isFrontWheelInAir);
  EXPECT_EQ(b.signal->localScale().x, 0);
  // The ground surface is at y = 0, so a resting wheel has its centre one radius above it; this
  // shows that the visible wheel is still being placed.
  EXPECT_NEAR(b.front->node().child(0)->position().y, b.front->radius, 0.01f);
  // Only z is raised, with y left at 0, so the y = 1 checked below has to come from the
  // controller.
  b.signal->setLocalScale({0, 0, 1});  // the crash detector's request
  w.frames(2);
  EXPECT_TRUE(b.c->crashed);
  EXPECT_EQ(b.signal->localScale().y, 1);
}

// The handlebar and chassis nodes are added here because only this controller uses them; the
// shared builder does not make them.
void wireLean(riding::kelboBike& k, TwoWheeler<riding::kelboBike>& b, Node& com) {
  k.FrontWheelCollider = b.front;
  k.RearWheelCollider = b.rear;
  k.FrontWheelTransform = b.front->node().child(0);
  k.RearWheelTransform = b.rear->node().child(0);
  k.centerOfMass = &com;
  k.gidon = &b.node->addChild("gidon");
  k.chassis = &b.node->addChild("chassis");
  k.maxTorque = 30;
}

// This controller reads the input axes and not the record. Half a unit to the left times 30
// degrees gives -15, and a full Vertical puts the whole maxTorque of 30 on each wheel.
TEST(LeanController, AxesDriveBothWheelsAndSteerThirtyDegrees) {
  ridetest::RideWorld w;
  auto b = buildTwoWheeler<riding::kelboBike>(w, true, 0.4f, wireLean);
  w.frames(3);
  EXPECT_FLOAT_EQ(b.front->steerAngle, 0);
  // Local Euler angles are reported from 0 to 360, so the handlebar's rest yaw of -90 appears as
  // 270.
  EXPECT_NEAR(b.c->gidon->localEulerAngles().y, 270, 1e-3f);  // -90
  w.input.setAxis("Horizontal", platform::AxisSource::Script, -0.5f);
  w.input.setAxis("Vertical", platform::AxisSource::Script, 1);
  w.frames(3);
  EXPECT_FLOAT_EQ(b.front->steerAngle, -15);
  EXPECT_FLOAT_EQ(b.front->motorTorque, 30);
  EXPECT_FLOAT_EQ(b.rear->motorTorque, 30);
}

TEST(LeanController, LeanStaysWithinItsLimits) {
  ridetest::RideWorld w;
  auto b = buildTwoWheeler<riding::kelboBike>(w, false, 20, wireLean);
  // Raised above the 40 rad/s used below, so that the body's own limit does not cut the spin.
  b.body->maxAngularVelocity = 100;
  b.body->useGravity = false;
  // A fast pitch spin, then a fast yaw spin (each about a world axis that is also the body's).
  const struct {
    Vec3 spin;                                               // rad/s
    float vertical, horizontal;                              // lean reached, degrees
  } phases[] = {{{40, 0, 0}, 10, 0}, {{0, -40, 0}, 0, 50}};  // rolling forward flips the yaw sign
  for (const auto& p : phases) {
    // Both phases need the body aligned with the world axes at the start, and the pitch phase
    // leaves it turned.
    b.node->setRotation(platform::Quat::identity());
    for (int i = 0; i < 90; ++i) {
      // Written again before every frame so that nothing slows the spin. At 40 rad/s the body
      // turns about 38 degrees per frame, which drives the lean hard against its limits.
      b.body->setAngularVelocity(p.spin);
      b.body->setVelocity(b.node->forward() * 10);
      w.frames(1);
      EXPECT_LE(std::fabs(b.c->verticalLean), 10.0f);
      EXPECT_LE(std::fabs(b.c->horizontalLean), 50.0f);
    }
    // A 0 in the table means that this lean is not checked at the end of the phase, not that it
    // must be 0.
    if (p.vertical != 0) {
      EXPECT_NEAR(b.c->verticalLean, p.vertical, 1e-3f);
    }
    if (p.horizontal != 0) {
      EXPECT_NEAR(b.c->horizontalLean, p.horizontal, 1e-3f);
    }
  }
}

struct JointRig {
  riding::bike* b = nullptr;
  platform::RigidBody* frame = nullptr;
  platform::ConfigurableJoint *frontJoint = nullptr, *barJoint = nullptr;
  std::vector<platform::RigidBody*> bodies;
};

// Five spheres without gravity, at least 1 m apart with a radius of 0.3, so they do not collide.
// Only front and bar are joined to the frame; front1 and rear float freely and would be left
// behind if a test moved the frame alone.
JointRig buildJointRig(ridetest::RideWorld& w) {
  JointRig r;
  w.load([&](platform::Scene& scene) {
    auto body = [&](const char* name, Vec3 at) -> Node& {
      Node& n = scene.createRoot(name);
      n.setPosition(at);
      auto& rb = n.addComponent<platform::RigidBody>();
      rb.useGravity = false;
      r.bodies.push_back(&rb);
      n.addComponent<platform::SphereCollider>().radius = 0.3f;
      return n;
    };
    Node& frame = body("frame", {0, 10, 0});
    Node& front = body("front", {0, 10, 2});
    Node& front1 = body("front1", {0, 10, 3});
    Node& rear = body("rear", {0, 10, -2});
    Node& bar = body("bar", {0, 11, 1.5f});
    r.frame = frame.getComponent<platform::RigidBody>();
    r.frontJoint = &front.addComponent<platform::ConfigurableJoint>();
    r.frontJoint->connectedBody = r.frame;
    r.barJoint = &bar.addComponent<platform::ConfigurableJoint>();
    r.barJoint->connectedBody = r.frame;
    Node& host = scene.createRoot("rig");
    r.b = &host.addComponent<riding::bike>();
    r.b->Mesh = &frame;
    r.b->OnTeker = &front;
    r.b->OnTeker1 = &front1;
    r.b->ArkaTeker = &rear;
    r.b->direksiyon = &bar;
  });
  return r;
}

// The speeds are 32.4 and 28.8 km/h, so the switch lies between them: the faster rig ends with a
// tight limit of 3 degrees, the slower with a loose 30.
TEST(JointTestBike, SteeringJointsStiffenAboveTheSpeedThreshold) {
  const struct {
    float speed;  // m/s of the frame
    float after;  // joint limit after 1.8 s, degrees
  } cases[] = {{9, 3}, {8, 30}};
  for (const auto& c : cases) {
    ridetest::RideWorld w;
    JointRig r = buildJointRig(w);
    for (int i = 0; i < 108; ++i) {  // 1.8 s, the whole rig moving together
      // All bodies get the same velocity before each frame, which keeps the speed constant and the
      // joints free of relative motion.
      for (platform::RigidBody* rb : r.bodies) rb->setVelocity({0, 0, c.speed});
      w.frames(1);
    }
    EXPECT_NEAR(r.b->jointdeger, c.after, 0.3f) << c.speed;
    // The limit must be written to both joints; one left out would keep its old range while
    // jointdeger looked right.
    EXPECT_NEAR(r.frontJoint->angularZLimit.limit, r.b->jointdeger, 1e-4f);
    EXPECT_NEAR(r.barJoint->angularZLimit.limit, r.b->jointdeger, 1e-4f);
  }
}

TEST(JointTestBike, YawedFrameFreezesInsteadOfTurning) {
  ridetest::RideWorld w;
  JointRig r = buildJointRig(w);
  // Turned after the load, so the controller meets the yaw during its updates. The equality check
  // below also requires that no other axis is frozen.
  r.b->Mesh->setEulerAngles({0, 90, 0});
  w.setKey(platform::Key::A, true);
  w.frames(3);
  EXPECT_EQ(r.frame->constraints, platform::constraints::FreezeRotationY);
  // Steering towards the left target turns the joints' goal away from the identity.
  EXPECT_GT(platform::angle(r.frontJoint->targetRotation, platform::Quat::identity()), 0.5f);
}

// The key is held for one frame only. Five frames after its release go is still set and each of
// the two wheels still gets the full enginePower, so the start is latched.
TEST(TwoWheelCar, SpaceStartsItForGood) {
  ridetest::RideWorld w;
  riding::carScript* car = nullptr;
  platform::WheelCollider *rr = nullptr, *rl = nullptr;
  w.load([&](platform::Scene& scene) {
    Node& n = scene.createRoot("car");
    // In the air without gravity the wheels carry no load, so the test looks at the commanded
    // torque and not at movement.
    n.setPosition({0, 5, 0});
    n.addComponent<platform::RigidBody>().useGravity = false;
    rr = &n.addChild("rr").addComponent<platform::WheelCollider>();
    rl = &n.addChild("rl").addComponent<platform::WheelCollider>();
    car = &n.addComponent<riding::carScript>();
    car->wheelRR = rr;
    car->wheelRL = rl;
    car->enginePower = 150;
  });
  w.frames(2);
  EXPECT_FALSE(car->go);
  EXPECT_FLOAT_EQ(rr->motorTorque, 0);
  w.setKey(platform::Key::Space, true);
  w.frames(1);
  w.setKey(platform::Key::Space, false);
  w.frames(5);
  EXPECT_TRUE(car->go);
  EXPECT_FLOAT_EQ(rr->motorTorque, 150);
  EXPECT_FLOAT_EQ(rl->motorTorque, 150);
}

}  // namespace
