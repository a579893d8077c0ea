// The bicycle controller on the real simulation, on flat ground or in the air: brakes are
// released while the front wheel is airborne; a requested crash acts in the air, a tilt
// crash only with the front wheel down; the hold brake; the signal node's flags.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "level/checkpoint.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "playerdata/pref_keys.h"
#include "ride_fixture.h"
#include "riding/control_hub.h"
#include "riding/kelbo_test.h"
#include "riding/keyboard_controls.h"
#include "scenes/bicycle.h"

namespace {

using platform::Node;
using platform::Vec3;

struct Bike {
  riding::KelboTest* k = nullptr;
  riding::controlHub* hub = nullptr;
  platform::RigidBody* body = nullptr;
  Node* node = nullptr;
};

// A bicycle at `height` (body origin, axle height) over flat ground, or in empty space.
// Without `withHub`, "gameScenario" carries no input record (a parked bicycle).
Bike buildBike(ridetest::RideWorld& w, bool ground, float height, bool withHub = true) {
  Bike b;
  w.load([&](platform::Scene& scene) {
    if (ground) {
      Node& g = scene.createRoot("Terrain");
      g.tag = "Terrain";
      g.setPosition({0, -0.5f, 0});
      g.addComponent<platform::BoxCollider>().size = {60, 1, 60};
    }
    Node& game = scene.createRoot("gameScenario");
    if (withHub) b.hub = &game.addComponent<riding::controlHub>();
    game.addComponent<riding::keyboardControls>();
    Node& start = scene.createRoot("start");
    start.setPosition({0, height, 0});
    start.addComponent<level::checkpoint>();
    Node& bike = scene.createRoot("rigid_bike");
    bike.setPosition({0, height, 0});
    b.k = &scenes::buildBicycle(bike);
    scenes::wireBicycle(bike, game, {&start});
    b.node = &bike;
    b.body = bike.getComponent<platform::RigidBody>();
  });
  return b;
}

// Turns the bicycle by `roll` degrees about the line where its tyres touch flat ground.
void rollAboutContacts(Bike& b, float roll) {
  const float axle = b.node->position().y;
  const platform::Quat q = platform::Quat::euler(0, 0, roll);
  b.node->setRotation(q);
  b.node->setPosition(q * Vec3{0, axle, 0});
  b.body->setVelocity({});
  b.body->setAngularVelocity({});
}

TEST(BikeController, HoldBrakeLocksTheFrontWheelUntilThrottle) {
  ridetest::RideWorld w;
  Bike b = buildBike(w, true, 0.4f);
  w.seconds(0.5);
  EXPECT_TRUE(b.k->ResFren);
  EXPECT_FLOAT_EQ(b.k->coll_frontWheel->brakeTorque, riding::KelboTest::kHoldBrake);
  EXPECT_FALSE(b.k->isFrontWheelInAir);
  EXPECT_EQ(b.k->test->localScale().x, 0);
  b.hub->Vertical = 1;
  w.frames(3);
  EXPECT_FALSE(b.k->ResFren);
  EXPECT_FLOAT_EQ(b.k->coll_frontWheel->brakeTorque, 0);
  EXPECT_FLOAT_EQ(b.k->coll_rearWheel->motorTorque, 4 * 20);
  // Releasing the pedal coasts: no torque at all, and the hold brake stays off.
  b.hub->Vertical = 0;
  w.frames(3);
  EXPECT_FALSE(b.k->ResFren);
  EXPECT_FLOAT_EQ(b.k->coll_frontWheel->brakeTorque, 0);
  EXPECT_FLOAT_EQ(b.k->coll_rearWheel->motorTorque, 0);
}

TEST(BikeController, BrakesReleaseWhileTheFrontWheelIsAirborne) {
  ridetest::RideWorld w;
  Bike b = buildBike(w, false, 20);
  b.k->ResFren = false;
  b.k->coll_frontWheel->brakeTorque = 500;
  b.k->coll_rearWheel->brakeTorque = 500;
  b.k->coll_rearWheel->motorTorque = 50;
  b.hub->Vertical = -0.3f;
  w.frames(3);
  EXPECT_TRUE(b.k->isFrontWheelInAir);
  EXPECT_EQ(b.k->test->localScale().x, 1);
  EXPECT_FLOAT_EQ(b.k->coll_frontWheel->brakeTorque, 0);
  EXPECT_FLOAT_EQ(b.k->coll_rearWheel->brakeTorque, 0);
  EXPECT_FLOAT_EQ(b.k->coll_rearWheel->motorTorque, 0);
  EXPECT_FALSE(b.k->crashed);
}

TEST(BikeController, RequestedCrashActsInTheAir) {
  ridetest::RideWorld w;
  Bike b = buildBike(w, false, 20);
  w.frames(2);
  b.k->test->setLocalScale({1, 1, 1});
  b.hub->Vertical = 1;
  w.frames(2);
  EXPECT_TRUE(b.k->crashed);
  EXPECT_EQ(b.k->test->localScale().y, 1);
  EXPECT_EQ(b.k->CoM->localPosition(), (Vec3{0, 1, 0}));
  EXPECT_EQ(b.body->centerOfMass(), (Vec3{0, 1, 0}));
  EXPECT_FLOAT_EQ(b.k->coll_rearWheel->motorTorque, 0);
  EXPECT_FLOAT_EQ(b.k->coll_frontWheel->steerAngle, 0);
  EXPECT_FLOAT_EQ(b.body->angularDrag, 0.01f);
}

TEST(BikeController, TiltCrashNeedsTheFrontWheelDown) {
  // In the air, a roll deep inside the window is no crash.
  {
    ridetest::RideWorld w;
    Bike b = buildBike(w, false, 20);
    b.node->setRotation(platform::Quat::euler(0, 0, 90));
    w.frames(2);
    EXPECT_TRUE(b.k->isFrontWheelInAir);
    EXPECT_FALSE(b.k->crashed);
  }
  // On the ground: inside the window crashes, outside it does not.
  const struct {
    float roll;
    bool crash;
  } cases[] = {{30, false}, {-30, false}, {45, true}, {-45, true}};
  for (const auto& c : cases) {
    ridetest::RideWorld w;
    Bike b = buildBike(w, true, 0.4f);
    w.seconds(0.5);
    ASSERT_FALSE(b.k->crashed);
    rollAboutContacts(b, c.roll);
    w.frames(2);
    EXPECT_EQ(b.k->crashed, c.crash) << c.roll;
    if (c.crash) {
      EXPECT_EQ(b.k->CoM->localPosition(), (Vec3{0, 0.3f, 0}));
      EXPECT_EQ(b.k->test->localScale().y, 1);
    }
  }
}

TEST(BikeController, SpeedSignFollowsTheFrontWheel) {
  ridetest::RideWorld w;
  w.prefs().setInt(playerdata::keys::sens, 1);
  Bike b = buildBike(w, true, 0.4f);
  w.seconds(0.3);
  b.hub->Vertical = 1;
  w.seconds(2);
  EXPECT_GT(riding::KelboTest::bikeSpeed, 5);
  EXPECT_GT(b.k->coll_frontWheel->rpm(), 0);
  // Steering at speed is limited by the curve (the input hub is off, so Horizontal stays).
  b.k->gameSenario->getComponent<riding::keyboardControls>()->setEnabled(false);
  b.hub->Horizontal = 1;
  w.frames(3);
  const float limit = b.k->wheelbarRestrictCurve.evaluate(riding::KelboTest::bikeSpeed);
  EXPECT_FLOAT_EQ(b.k->senss, 1);
  EXPECT_NEAR(b.k->coll_frontWheel->steerAngle, limit, 0.1f);
  EXPECT_LT(b.k->coll_frontWheel->steerAngle, 19.5f);
}

}  // namespace

// A parked bicycle in a scene without an input record still places its wheels on the ground,
// holds its front brake, answers the hand brake and crashes when tipped over.
TEST(BikeController, WithoutInputRecordEverythingButTheInputRuns) {
  ridetest::RideWorld w;
  Bike b = buildBike(w, true, 0.4f, /*withHub=*/false);
  ASSERT_EQ(b.k->outsideControls, nullptr);
  w.seconds(0.5);
  EXPECT_FALSE(b.k->isFrontWheelInAir);
  EXPECT_EQ(b.k->test->localScale().x, 0);
  // The visual wheel stands on the ground (its centre one radius above y = 0).
  const Node* visual = b.k->coll_frontWheel->node().child(0);
  EXPECT_NEAR(visual->position().y, b.k->coll_frontWheel->radius, 0.01f);
  EXPECT_FLOAT_EQ(b.k->coll_frontWheel->brakeTorque, riding::KelboTest::kHoldBrake);

  b.k->ResFren = false;
  w.setKey(platform::Key::Space, true);
  w.frames(2);
  EXPECT_TRUE(b.k->frenActive);
  EXPECT_FLOAT_EQ(b.k->coll_rearWheel->brakeTorque, b.k->frenKuvveti);
  w.setKey(platform::Key::Space, false);
  w.frames(2);
  EXPECT_FALSE(b.k->frenActive);

  rollAboutContacts(b, 60);
  w.frames(2);
  EXPECT_TRUE(b.k->crashed);
  EXPECT_EQ(b.k->test->localScale().y, 1);
}

// An input that is not a number (a failed sensor, a bad script value) reads as no input: no
// torque or steering angle of the wheels ever holds it.
TEST(BikeController, NonNumberInputNeverReachesTheWheels) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct { float vertical, horizontal; } cases[] = {{nan, 0}, {0, nan}, {inf, -inf}, {-inf, inf}, {nan, nan}};
  for (const auto& c : cases) {
    ridetest::RideWorld w;
    w.prefs().setInt(playerdata::keys::sens, 1);
    Bike b = buildBike(w, true, 0.4f);
    w.seconds(0.3);
    // The input hub would overwrite Horizontal every frame.
    b.k->gameSenario->getComponent<riding::keyboardControls>()->setEnabled(false);
    b.hub->Vertical = c.vertical;
    b.hub->Horizontal = c.horizontal;
    w.frames(5);
    for (const platform::WheelCollider* wc : {b.k->coll_frontWheel.get(), b.k->coll_rearWheel.get()}) {
      EXPECT_TRUE(std::isfinite(wc->motorTorque)) << c.vertical << " " << c.horizontal;
      EXPECT_TRUE(std::isfinite(wc->brakeTorque)) << c.vertical << " " << c.horizontal;
      EXPECT_TRUE(std::isfinite(wc->steerAngle)) << c.vertical << " " << c.horizontal;
    }
    EXPECT_TRUE(std::isfinite(b.node->position().y));
    EXPECT_TRUE(std::isfinite(riding::KelboTest::bikeSpeed));
  }
}

// A finish or checkpoint volume is not ground: a bicycle standing in one rests on the track
// below, for the simulated wheels and for the visual ones.
TEST(BikeController, WheelsInsideATriggerVolumeFindTheGroundBelow) {
  ridetest::RideWorld w;
  Bike b = buildBike(w, true, 0.4f);
  platform::Collider* ground = w.engine.find("Terrain")->getComponent<platform::Collider>();
  Node& finish = w.engine.scenes().activeScene()->createRoot("finish");
  // A slab from the ground to 0.2 m, below the axles: a ray cast from inside a volume does not
  // see it, so the volume must lie under the wheel centres for the test to mean anything.
  finish.setPosition({0, 0.1f, 0});
  auto& box = finish.addComponent<platform::BoxCollider>();
  box.size = {4, 0.2f, 4};
  box.isTrigger = true;
  w.seconds(0.5);
  EXPECT_FALSE(b.k->isFrontWheelInAir);
  EXPECT_EQ(b.k->hit.collider, ground);
  for (platform::WheelCollider* wc : {b.k->coll_frontWheel, b.k->coll_rearWheel}) {
    platform::WheelHit hit;
    ASSERT_TRUE(wc->getGroundHit(hit)) << wc->node().name;
    EXPECT_EQ(hit.collider, ground) << wc->node().name;
    EXPECT_NEAR(wc->node().child(0)->position().y, wc->radius, 0.01f) << wc->node().name;
  }
}
