// Rides on the test track on the real simulation: the hold brake, pedalling, braking to a
// stop, a tilt crash, a spawn at the stored checkpoint, a minute with the autopilot, and the
// same script giving the same final pose bit for bit.

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "app/autopilot.h"
#include "level/checkpoint.h"
#include "level/ses_control.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "playerdata/pref_keys.h"
#include "ride_script.h"
#include "riding/control_hub.h"
#include "riding/kelbo_test.h"
#include "riding/keyboard_controls.h"
#include "riding/ride_fixture.h"
#include "scenes/test_track.h"

namespace {

using platform::Node;
using platform::Vec3;
using riding::keyboardControls;

struct Track {
  ridetest::RideWorld world;
  riding::KelboTest* bike = nullptr;
  riding::keyboardControls* controls = nullptr;
  riding::controlHub* hub = nullptr;
  platform::RigidBody* body = nullptr;
  const scenes::TrackPath* path = nullptr;

  // `sens`: the steering sensitivity stored before the level starts (-1: none, factor 0.5).
  explicit Track(int sens = -1) {
    if (sens >= 0) world.prefs().setInt(playerdata::keys::sens, sens);
    world.load(scenes::buildTestTrack);
    bike = world.engine.find("rigid_bike")->getComponent<riding::KelboTest>();
    Node* game = world.engine.find("gameScenario");
    controls = game->getComponent<riding::keyboardControls>();
    hub = game->getComponent<riding::controlHub>();
    body = bike->node().getComponent<platform::RigidBody>();
    path = world.engine.find("track")->getComponent<scenes::TrackPath>();
  }
  Node& node() { return bike->node(); }
  float kmh() const { return body->velocity().length() * 3.6f; }
  float roll() {
    const float z = node().localEulerAngles().z;
    return z > 180 ? z - 360 : z;
  }
  float along() { return path->project(node().position()).distance; }
  // Runs a script for `seconds` of game time.
  void ride(ridetest::RideScript& script, double seconds) {
    const int n = int(seconds / ridetest::RideWorld::kFrame + 0.5);
    for (int i = 0; i < n; ++i) {
      script.apply(*controls, float(double(i) * ridetest::RideWorld::kFrame));
      world.frames(1);
    }
  }
};

// Held still: the body settles on its springs within a second, then stays: a locked wheel
// holds the whole bicycle on this slope.
constexpr float kCreepKmh = 0.01f;
constexpr float kSettleMetres = 0.1f;
constexpr float kHeldMetres = 0.001f;

TEST(Ride, HoldBrakeKeepsTheBicycleStillOnTheSlope) {
  Track t;
  const Vec3 start = t.node().position();
  t.world.seconds(1);
  EXPECT_LT(distance(t.node().position(), start), kSettleMetres);
  const Vec3 settled = t.node().position();
  t.world.seconds(3);
  EXPECT_LT(distance(t.node().position(), settled), kHeldMetres);
  EXPECT_LT(t.kmh(), kCreepKmh);
  EXPECT_TRUE(t.bike->ResFren);
  EXPECT_NEAR(t.roll(), 0, 2);
  EXPECT_FALSE(t.bike->crashed);
}

TEST(Ride, PedallingAcceleratesAndBrakingStops) {
  Track t;
  ridetest::RideScript script({{0, &keyboardControls::ileri}});
  t.ride(script, 4);
  const float fast = t.kmh();
  EXPECT_GT(fast, 30);
  EXPECT_NEAR(t.roll(), 0, 5);
  ridetest::RideScript brake({{0, &keyboardControls::ileriKalk}, {0, &keyboardControls::Geri}});
  t.ride(brake, 5);
  EXPECT_LT(t.kmh(), 1);
  EXPECT_FALSE(t.bike->crashed);
  // Held on the slope while the brake is held.
  const Vec3 stopped = t.node().position();
  t.world.seconds(2);
  EXPECT_LT(distance(t.node().position(), stopped), 0.005f);
}

TEST(Ride, CoastsDownhillAtFortyToSixtyKmh) {
  Track t;
  ridetest::RideScript script({{0, &keyboardControls::ileri}, {1, &keyboardControls::ileriKalk}});
  t.ride(script, 25);
  EXPECT_GT(t.kmh(), 40);
  EXPECT_LT(t.kmh(), 60);
  EXPECT_NEAR(t.roll(), 0, 5);
}

TEST(Ride, HardSteeringAtSpeedLeansWithoutCrashing) {
  for (int sens : {0, 1, 2}) {
    Track t(sens);
    ridetest::RideScript script({{0, &keyboardControls::ileri},
                                 {1, &keyboardControls::ileriKalk},
                                 {15, &keyboardControls::Sag},  // full right for 1.5 s at about 45 km/h
                                 {16.5f, &keyboardControls::SagKalk},
                                 {18, &keyboardControls::Sol},  // a quick tap back
                                 {18.25f, &keyboardControls::SolKalk}});
    float worst = 0;
    for (int i = 0; i < 60 * 22; ++i) {
      script.apply(*t.controls, float(i / 60.0));
      t.world.frames(1);
      if (i == 15 * 60) {
        EXPECT_GT(t.kmh(), 40) << sens;
      }
      worst = std::max(worst, std::fabs(t.roll()));
    }
    EXPECT_FALSE(t.bike->crashed) << sens;
    EXPECT_GT(worst, 5) << sens;  // it did lean into the turn
    EXPECT_LT(worst, 35) << sens;
    EXPECT_LT(std::fabs(t.roll()), 5) << sens;  // and came back up
  }
}

TEST(Ride, RollingPastTheWindowCrashes) {
  Track t;
  t.world.seconds(1);
  // Tip the bicycle about the line through its tyres' contacts.
  const Vec3 fwd = t.node().forward();
  const Vec3 pivot = t.node().position() - t.node().up() * 0.37f;
  const platform::Quat turn = platform::Quat::angleAxis(50, fwd);
  t.node().setRotation(turn * t.node().rotation());
  t.node().setPosition(pivot + turn * (t.node().position() - pivot));
  t.world.frames(3);
  EXPECT_TRUE(t.bike->crashed);
  EXPECT_EQ(t.bike->test->localScale().y, 1);
  // Crashed: no drive whatever the input.
  t.controls->ileri();
  t.world.frames(3);
  EXPECT_FLOAT_EQ(t.bike->coll_rearWheel->motorTorque, 0);
}

TEST(Ride, SpawnPutsTheBicycleAtTheStoredCheckpointAtRest) {
  Track t;
  ridetest::RideScript script({{0, &keyboardControls::ileri}});
  t.ride(script, 3);
  t.bike->test->setLocalScale({0, 0, 1});  // a crash request
  t.world.frames(3);
  ASSERT_TRUE(t.bike->crashed);
  t.controls->setEnabled(false);  // as the crash sequence does

  t.world.prefs().setInt(playerdata::keys::check, 1);
  Node* cp = t.world.engine.find("checkpoint1");
  cp->getComponent<level::checkpoint>()->once = false;
  auto& sounds = t.node().addComponent<level::sesControl>();  // the crash has been sounded
  sounds.crashed = true;
  t.bike->Spawn();
  EXPECT_EQ(t.node().position(), cp->position());
  EXPECT_NEAR(t.node().eulerAngles().y, cp->eulerAngles().y, 1e-3f);
  EXPECT_FALSE(t.bike->crashed);
  EXPECT_EQ(t.bike->test->localScale(), (Vec3{0, 0, 0}));
  EXPECT_TRUE(t.bike->ResFren);
  EXPECT_TRUE(t.controls->enabled());
  EXPECT_TRUE(cp->getComponent<level::checkpoint>()->once);
  EXPECT_FALSE(sounds.crashed);
  EXPECT_FLOAT_EQ(t.hub->Vertical, 0);

  EXPECT_EQ(t.body->velocity(), (Vec3{0, 0, 0}));
  // The spawn stops the wheels with the body: it only settles onto the slope.
  t.world.seconds(1);
  EXPECT_LT(distance(t.node().position(), cp->position()), kSettleMetres);
  const Vec3 settled = t.node().position();
  t.world.seconds(2);
  EXPECT_LT(distance(t.node().position(), settled), kHeldMetres);
  EXPECT_LT(t.kmh(), kCreepKmh);
  EXPECT_FLOAT_EQ(t.bike->coll_frontWheel->brakeTorque, riding::KelboTest::kHoldBrake);
  EXPECT_FALSE(t.bike->crashed);
  EXPECT_NEAR(t.roll(), 0, 2);
}

TEST(Ride, AutopilotRidesAMinuteUpright) {
  Track t;
  auto pilot = app::makeAutopilot();
  pilot->started(t.world.engine);
  const float startAlong = t.along();
  float worstRoll = 0, fastest = 0;
  for (int i = 0; i < 3600; ++i) {
    pilot->beforeFrame(t.world.engine);
    t.world.frames(1);
    worstRoll = std::max(worstRoll, std::fabs(t.roll()));
    fastest = std::max(fastest, t.kmh());
    ASSERT_FALSE(t.bike->crashed) << "at frame " << i;
  }
  EXPECT_LT(worstRoll, 20);
  EXPECT_GT(t.along() - startAlong, 300);
  EXPECT_LT(std::fabs(t.path->project(t.node().position()).lateral), 2);
  EXPECT_GT(fastest, 40);
  EXPECT_LT(fastest, 62);
}

// Final pose of the body after a scripted ride: pedal, steer, coast, brake.
std::array<float, 7> scriptedPose() {
  Track t;
  ridetest::RideScript script({{0, &keyboardControls::ileri},
                               {2, &keyboardControls::Sag},
                               {2.4f, &keyboardControls::SagKalk},
                               {3, &keyboardControls::Sol},
                               {3.3f, &keyboardControls::SolKalk},
                               {4, &keyboardControls::ileriKalk},
                               {7, &keyboardControls::Geri}});
  t.ride(script, 9);
  const Vec3 p = t.node().position();
  const platform::Quat q = t.node().rotation();
  return {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
}

TEST(Ride, SameScriptSamePoseBitForBit) {
  const auto a = scriptedPose();
  const auto b = scriptedPose();
  EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(a)), 0);
  EXPECT_NE(a[2], 0);  // it rode somewhere
}

}  // namespace
