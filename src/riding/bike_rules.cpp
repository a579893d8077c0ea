/*
 * Computes steering, signed speed and wheel torques from plain values, keeping no state between
 * calls. The steering limit and the torques are handed back through reference parameters.
 */
#include "riding/bike_rules.h"

#include "riding/bike_speed.h"

namespace riding {

float sensitivityFactor(int sens) {
  switch (sens) {
    case 0:
      return 0.5f;
    case 1:
      return 1.0f;
    case 2:
      return 2.0f;
    default:
      return 0.0f;
  }
}

platform::AnimationCurve defaultSteeringLimit() { return platform::AnimationCurve{{0, 20, 0, 0}, {100, 1, 0, 0}}; }

float steeringAngle(const platform::AnimationCurve& limitCurve, float bikeSpeed, float horizontal, float senss,
                    bool crashed, float& limit) {
  // Set before the early return, so the caller gets the current limit even when the angle is 0.
  limit = limitCurve.evaluate(bikeSpeed);
  if (crashed || horizontal == 0) return 0;
  return limit * horizontal * senss;
}

float signedBikeSpeed(float speedMetresPerSecond, float frontRpm) {
  const float kmh = roundedKmh(speedMetresPerSecond);
  return frontRpm > 0 ? kmh : -kmh;
}

PedalAction applyPedal(WheelTorques& t, float V, bool isReverseOn, float bikeSpeed, float engineTorque,
                       float brakeTorque) {
  if (isReverseOn) return PedalAction::None;
  if (V > 0) {
    t.frontBrake = 0;
    t.rearMotor = engineTorque * V;
    return PedalAction::Drive;
  }
  if (V < 0) {
    if (bikeSpeed >= 1) {
      t.frontBrake = brakeTorque;
      t.rearBrake = brakeTorque;
      t.frontMotor = 0;
      t.rearMotor = 0;
      return PedalAction::Brake;
    }
    // With V -1 and an engine torque of 100 this gives -5, and 0 once the speed is down to -2
    // km/h, which ends the push backwards. Brake torques stay as they were.
    t.rearMotor = bikeSpeed > -2 ? V * engineTorque / 20 : 0;
    return PedalAction::Reverse;
  }
  return PedalAction::None;
}

}  // namespace riding
