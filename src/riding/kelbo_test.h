#pragma once
// The player's bicycle: turns the shared input record into drive, brake and a speed-limited
// steering angle on two wheel colliders every physics step, moves the centre of mass, places
// the visual wheels and the fork, detects a crash (by tilt with the front wheel down, or on
// the crash detector's request) and respawns the bicycle at the last checkpoint.
//
// The signal node `test` carries three 0/1 flags in its local scale: x the front wheel is off
// the ground, y crashed, z crash requested.

#include <vector>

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
class Logic_anim;

class KelboTest : public platform::Behaviour {
 public:
  // Scene references.
  platform::Ref<platform::WheelCollider> coll_frontWheel;  // node named "coll_front_wheel"; child 0 the visual wheel
  platform::Ref<platform::WheelCollider> coll_rearWheel;   // driven wheel; child 0 the visual wheel
  platform::Ref<platform::Node> meshFrontWheel;            // the visual front wheel the fork follows
  platform::Ref<platform::Node> test;                      // signal node
  platform::Ref<platform::Node> CoM;                       // centre-of-mass marker, a child of the body
  platform::Ref<platform::Node> steeringWheel;             // handlebar
  platform::Ref<platform::Node> suspensionFront_down;      // lower fork, follows the visual front wheel
  platform::Ref<platform::Node> Driver;                    // rider object, re-activated by Spawn
  platform::Ref<platform::Node> cameraAgain;               // camera object, re-activated by Spawn
  std::vector<platform::Ref<platform::Node>> cheacPoints;            // spawn points; 0 the start, N checkpoint N
  platform::Ref<Logic_anim> logic;                         // the rider
  platform::Ref<platform::Node> gameSenario;               // "gameScenario": controlHub and keyboardControls
  platform::Ref<controlHub> outsideControls;               // found on "gameScenario" at creation

  // Tunables.
  float crashAngle01 = 60;   // degrees 0..360: the tilt window starts at this local roll ...
  float crashAngle02 = 300;  // ... and ends at this one (inclusive)
  float normalCoM = -0.82f;  // m, local y of the CoM marker while riding
  float CoMWhenCrahsed = 0;  // m, local y of the CoM marker after a tilt crash
  float EngineTorque = 10;   // N m per unit of pedal input; multiplied by 20 at creation
  float airRes = 1;          // air resistance factor, >= 0: drag = speed (m/s) / 210 × airRes per s
  float frenKuvveti = 1200;  // N m per wheel when braking, >= 0
  platform::AnimationCurve wheelbarRestrictCurve = defaultSteeringLimit();  // degrees by km/h

  // State.
  bool isFrontWheelInAir = true;
  bool crashed = false;
  float tempMaxWheelAngle = 0;  // degrees, last steering limit read
  platform::Vec3 wheelCCenter{};
  platform::RaycastHit hit;
  bool isReverseOn = false;  // disables the pedal input; nothing sets it
  float senss = 0;           // steering factor from "sens"
  bool ResFren = true;       // hold brake: locks the front wheel until the first pedal input
  bool frenActive = false;   // the hand brake (Space) is held this step

  // Signed speed in km/h (negative unless the front wheel spins forward), every step.
  inline static float bikeSpeed = 0;

  // Brake torque that locks the front wheel while the hold brake is on, N m.
  static constexpr float kHoldBrake = 1e15f;
  // Brake torques of a spawn: front and rear, N m.
  static constexpr float kSpawnFrontBrake = 1e8f;
  static constexpr float kSpawnRearBrake = 1e9f;
  // Local position of the CoM marker at a spawn and after a requested crash, m.
  static constexpr platform::Vec3 kSpawnCoM{0, -0.82f, 0};
  static constexpr platform::Vec3 kRequestedCrashCoM{0, 1, 0};

  void Restart();
  void Spawn();
  void ApplyLocalPositionToVisuals(platform::WheelCollider& wheel);

  void awake() override;
  void fixedUpdate() override;
  const char* typeName() const override { return "KelboTest"; }

 private:
  platform::RigidBody* body() const;
  void crash();
  void applyCoM();
  void setMarker(platform::Vec3 local);
  void setMarkerY(float y);
  void setSignal(int axis, float value);
  float signal(int axis) const;
};

}  // namespace riding
