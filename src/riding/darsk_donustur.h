#pragma once
// A reduced bicycle controller for a body with two wheel colliders: drive, speed-limited
// steering, visual wheels and fork, and crash detection by roll or pitch window or on request.
// No brake, reverse, hold brake, hand brake, sensitivity or respawn: a crash is final.

#include "platform/core/component.h"
#include "platform/core/curve.h"
#include "platform/core/math.h"
#include "platform/physics/physics_types.h"
#include "riding/bike_rules.h"

namespace platform {
class Node;
class RigidBody;
class WheelCollider;
}  // namespace platform

namespace riding {

class controlHub;

class DarskDönüstür : public platform::Behaviour {
 public:
  // Scene references.
  platform::Ref<platform::WheelCollider> coll_frontWheel;  // node named "coll_front_wheel"
  platform::Ref<platform::WheelCollider> coll_rearWheel;
  platform::Ref<platform::Node> meshFrontWheel;
  platform::Ref<platform::Node> test;  // signal node (x airborne, y crashed, z crash requested)
  platform::Ref<platform::Node> CoM;
  platform::Ref<platform::Node> steeringWheel;
  platform::Ref<platform::Node> suspensionFront_down;
  platform::Ref<controlHub> outsideControls;  // found on "gameScenario" at creation

  // Tunables.
  float crashAngle01 = 60;   // degrees 0..360, roll window start
  float crashAngle02 = 300;  // degrees 0..360, roll window end (inclusive)
  float crashAngle03 = 60;   // degrees 0..360, pitch window start
  float crashAngle04 = 300;  // degrees 0..360, pitch window end (inclusive)
  float normalCoM = -0.82f;  // m, marker height while riding
  float CoMWhenCrahsed = 0;  // m, marker height after a tilt crash
  float EngineTorque = 10;   // N m per unit of pedal input; multiplied by 20 at creation
  float airRes = 1;          // air resistance factor, >= 0
  platform::AnimationCurve wheelbarRestrictCurve = defaultSteeringLimit();  // degrees by km/h

  // State.
  bool isFrontWheelInAir = true;
  bool crashed = false;
  float tempMaxWheelAngle = 0;
  platform::Vec3 wheelCCenter{};
  platform::RaycastHit hit;

  // Unsigned speed in km/h of this controller (separate from KelboTest's).
  inline static float bikeSpeed = 0;

  void ApplyLocalPositionToVisuals(platform::WheelCollider& wheel);
  void awake() override;
  void fixedUpdate() override;
  const char* typeName() const override { return "DarskDönüstür"; }

 private:
  platform::RigidBody* body() const;
  void crash();
  void applyCoM();
  void setMarker(platform::Vec3 local);
};

}  // namespace riding
