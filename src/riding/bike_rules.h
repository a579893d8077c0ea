#pragma once
// The rules of the bicycle controller that do not need the simulation: steering sensitivity,
// the speed-limited steering angle, the signed speed, and what the pedal input does to the
// wheel torques. KelboTest applies them every physics step; they are kept apart so that their
// thresholds can be checked one by one.

#include "platform/core/curve.h"

namespace riding {

// Steering factor of the "sens" preference: 0 low (0.5), 1 normal (1), 2 high (2); any other
// value disables steering (0).
float sensitivityFactor(int sens);

// The default steering limit, degrees by km/h: 20 at rest falling smoothly to 1 at 100 km/h
// and above (both keys with zero tangents).
platform::AnimationCurve defaultSteeringLimit();

// Front steer angle in degrees: the limit at `bikeSpeed` (km/h) times the steering input
// (-1..1) times the sensitivity factor; 0 when crashed or when the input is exactly 0.
// `limit` receives the curve's value.
float steeringAngle(const platform::AnimationCurve& limitCurve, float bikeSpeed, float horizontal, float senss,
                    bool crashed, float& limit);

// Speed in km/h rounded to a tenth (halves to even) of a velocity magnitude in m/s, positive
// while the front wheel spins forward (rpm > 0), negative otherwise (also at rest).
float signedBikeSpeed(float speedMetresPerSecond, float frontRpm);

// Motor and brake torques of both wheels, N m.
struct WheelTorques {
  float frontMotor = 0, frontBrake = 0, rearMotor = 0, rearBrake = 0;
};

enum class PedalAction {
  None,     // no pedal input (or the reverse switch is on): torques unchanged
  Drive,    // forward: front brake off, rear motor = torque × V (rear brake unchanged)
  Brake,    // pulling back at 1 km/h or more: both brakes on, both motors off
  Reverse,  // pulling back below 1 km/h: rear motor = V × torque / 20 above -2 km/h, else 0
};

// Applies the pedal input V (-1..1) at `bikeSpeed` (signed km/h) to `t`. `engineTorque` is the
// drive torque per unit of input (N m), `brakeTorque` the braking torque per wheel (N m).
PedalAction applyPedal(WheelTorques& t, float V, bool isReverseOn, float bikeSpeed, float engineTorque,
                       float brakeTorque);

// Whether the wheels let go this step: every drive and brake torque to 0 and the marker back at
// its riding height. So they do when coasting (no pedal input, no rear brake, not crashed),
// and when braking with the front wheel off the ground (a brake in the air would only pitch).
inline bool releasesWheels(float V, bool crashed, bool rearBrakeOn, bool frontWheelInAir) {
  return (!crashed && V == 0 && !rearBrakeOn) || (V < 0 && frontWheelInAir);
}

// Whether a local roll angle (degrees, 0..360) lies in the crash window [from, to].
inline bool inCrashWindow(float roll, float from, float to) { return from <= roll && roll <= to; }

}  // namespace riding
