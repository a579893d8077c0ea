#pragma once
// The shared input record of a ride: what the player asks of the bicycle this moment. It sits
// on the scene object named "gameScenario"; the input behaviour (keyboardControls) and the
// bicycle's spawn write it, the bicycle controllers and the rider read it.

#include <cmath>

#include "platform/core/component.h"

namespace riding {

class controlHub : public platform::Behaviour {
 public:
  // Pedal input, -1..1: 1 pedals forward; negative brakes, or reverses at walking pace.
  float Vertical = 0;
  // Steering, -1 (full left) .. 1 (full right).
  float Horizontal = 0;
  // Rider weight shift forward (+) / back (-), -1..1. No control writes it yet.
  float VerticalMassShift = 0;
  // Rider weight shift right (+) / left (-), -1..1. No control writes it yet.
  float HorizontalMassShift = 0;
  // Rear brake held. No control writes it yet.
  bool rearBrakeOn = false;
  // True while the restart key (L) is held.
  bool restartBike = false;

  const char* typeName() const override { return "controlHub"; }
};

// An axis of the record as its readers use it: a value that is not a number (a sensor that
// failed, a script's bad value) reads as no input, so it never reaches a torque or an angle.
inline float inputValue(float axis) { return std::isfinite(axis) ? axis : 0.0f; }

}  // namespace riding
