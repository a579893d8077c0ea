// The bicycle controller's rules that stand apart from the simulation: steering limit by
// speed and sensitivity, speed rounding, and what the pedal input does to the wheel torques.

#include <cmath>

#include <gtest/gtest.h>

#include "riding/bike_rules.h"
#include "riding/bike_speed.h"

namespace {

using riding::PedalAction;
using riding::WheelTorques;

struct SteerCase {
  float kmh;
  float horizontal;
  int sens;
  bool crashed;
  float degrees;
};

TEST(SteeringLimit, FollowsSpeedSensitivityAndInput) {
  const SteerCase cases[] = {
      {0, 1, 2, false, 40},                               // full lock at rest, high sensitivity
      {50, 1, 1, false, 10.5f},                           // 20 - 19 (3 s^2 - 2 s^3) at s = 0.5
      {50, -1, 0, false, -5.25f},                         // low sensitivity halves it, left is negative
      {100, 1, 1, false, 1},      {130, 1, 1, false, 1},  // flat above 100 km/h
      {-20, 0.5f, 1, false, 10},                          // flat below 0 (rolling backwards)
      {0, 1, 3, false, 0},                                // unknown sensitivity disables steering
      {0, 1, -1, false, 0},       {0, 1, 2, true, 0},     // crashed
      {0, 0, 2, false, 0},                                // no input
  };
  const auto curve = riding::defaultSteeringLimit();
  for (const auto& c : cases) {
    float limit = -1;
    const float angle =
        riding::steeringAngle(curve, c.kmh, c.horizontal, riding::sensitivityFactor(c.sens), c.crashed, limit);
    EXPECT_NEAR(angle, c.degrees, 1e-4f) << c.kmh << " km/h, H " << c.horizontal << ", sens " << c.sens;
    EXPECT_GE(limit, 1.0f);
    EXPECT_LE(limit, 20.0f);
  }
}

TEST(Speed, RoundsTenthsHalfToEven) {
  const struct {
    float tenths, kmh;
  } cases[] = {{2.5f, 0.2f}, {3.5f, 0.4f}, {2.4f, 0.2f}, {2.6f, 0.3f}, {0.5f, 0}, {1.5f, 0.2f}, {155.5f, 15.6f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(riding::tenthsToKmh(c.tenths), c.kmh) << c.tenths;
}

TEST(Speed, SignFollowsFrontWheelSpin) {
  EXPECT_FLOAT_EQ(riding::signedBikeSpeed(10, 120), 36);
  EXPECT_FLOAT_EQ(riding::signedBikeSpeed(10, 0), -36);
  EXPECT_FLOAT_EQ(riding::signedBikeSpeed(10, -50), -36);
  EXPECT_FLOAT_EQ(riding::signedBikeSpeed(0, 0), 0);
}

struct PedalCase {
  float V;
  float kmh;
  PedalAction action;
  WheelTorques after;
};

TEST(Pedal, DriveBrakeAndReverseThresholds) {
  constexpr float torque = 80, brake = 1200;
  // Every case starts from the same torques, so "unchanged" values show as these.
  const WheelTorques before{5, 6, 7, 8};
  const PedalCase cases[] = {
      {1, 20, PedalAction::Drive, {5, 0, 80, 8}},  // rear brake left as it was
      {0.5f, -3, PedalAction::Drive, {5, 0, 40, 8}},
      {-0.3f, 1, PedalAction::Brake, {0, brake, 0, brake}},  // brakes from 1 km/h
      {-0.3f, 30, PedalAction::Brake, {0, brake, 0, brake}},
      {-0.3f, 0.9f, PedalAction::Reverse, {5, 6, -0.3f * torque / 20, 8}},
      {-0.3f, 0.5f, PedalAction::Reverse, {5, 6, -0.3f * torque / 20, 8}},
      {-0.3f, -1.9f, PedalAction::Reverse, {5, 6, -0.3f * torque / 20, 8}},
      {-0.3f, -2, PedalAction::Reverse, {5, 6, 0, 8}},  // -2 km/h or faster backwards: no reverse
      {-0.3f, -5, PedalAction::Reverse, {5, 6, 0, 8}},
      {0, 20, PedalAction::None, before},
  };
  for (const auto& c : cases) {
    WheelTorques t = before;
    EXPECT_EQ(riding::applyPedal(t, c.V, false, c.kmh, torque, brake), c.action) << c.V << " at " << c.kmh;
    EXPECT_FLOAT_EQ(t.frontMotor, c.after.frontMotor) << c.V << " at " << c.kmh;
    EXPECT_FLOAT_EQ(t.frontBrake, c.after.frontBrake) << c.V << " at " << c.kmh;
    EXPECT_FLOAT_EQ(t.rearMotor, c.after.rearMotor) << c.V << " at " << c.kmh;
    EXPECT_FLOAT_EQ(t.rearBrake, c.after.rearBrake) << c.V << " at " << c.kmh;
  }
}

TEST(Pedal, ReverseSwitchIgnoresInput) {
  for (float V : {1.0f, -0.3f}) {
    WheelTorques t{1, 2, 3, 4};
    EXPECT_EQ(riding::applyPedal(t, V, true, 10, 80, 1200), PedalAction::None);
    EXPECT_FLOAT_EQ(t.rearMotor, 3);
    EXPECT_FLOAT_EQ(t.frontBrake, 2);
  }
}

TEST(CrashWindow, IsInclusive) {
  EXPECT_TRUE(riding::inCrashWindow(40, 40, 320));
  EXPECT_TRUE(riding::inCrashWindow(320, 40, 320));
  EXPECT_TRUE(riding::inCrashWindow(180, 40, 320));
  EXPECT_FALSE(riding::inCrashWindow(39.9f, 40, 320));
  EXPECT_FALSE(riding::inCrashWindow(355, 40, 320));
}

TEST(WheelRelease, CoastingOrBrakingInTheAir) {
  struct Case {
    float V;
    bool crashed, rearBrakeOn, frontWheelInAir, releases;
  } cases[] = {
      {0, false, false, false, true},     // coasting
      {0, false, true, false, false},     // the rear brake holds
      {0, true, false, false, false},     // crashed: the crash keeps its torques
      {0.5f, false, false, true, false},  // pedalling, even in the air
      {-1, false, false, false, false},   // braking on the ground
      {-1, false, false, true, true},     // braking in the air
      {-1, true, true, true, true},       // ... crashed or not
  };
  for (const Case& c : cases)
    EXPECT_EQ(riding::releasesWheels(c.V, c.crashed, c.rearBrakeOn, c.frontWheelInAir), c.releases)
        << c.V << " " << c.crashed << " " << c.rearBrakeOn << " " << c.frontWheelInAir;
}

}  // namespace
