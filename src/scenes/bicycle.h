#pragma once
// The player's bicycle: a rigid body ("rigid_bike", layer "Bike") on two raycast wheels with
// the controller KelboTest, and the nodes the controller moves.
//
//   rigid_bike           RigidBody, BoxCollider (frame), KelboTest; origin at axle height
//     0 coll_front_wheel WheelCollider; 0 wheel_front (visual: tyre, rim, spokes), 1 fork_lower
//     1 coll_rear_wheel  WheelCollider; 0 wheel_rear (visual)
//     2 frame            the visible frame, crank and saddle (re-activated by Restart)
//     3 handlebar        turned with the front wheel: bar, stem, crown and upper fork
//     4 CoM              centre-of-mass marker
//     5 rider            Animator, Logic_anim: the rider (rider.h); the player's rider also
//                        adamMat, which dresses it in the rider in use; its "root/Hips" is the
//                        Driver that a respawn shows again and the body a crash hides
//     6 chase_camera     the riding view (cameraAgain): Camera tagged "MainCamera", ChaseCamera
//     7 signal           signal node: local scale x airborne, y crashed, z crash requested
//     8 fakeCharPhysJoint  the rider copies its local rotation every frame
//     9 bikee            the ragdoll (ragdoll.h) is created at its world pose
//    10 camPoint         the rider's look target, 12 m ahead
// The handlebar carries the hand goals "IK_rightHandTarget" and "IK_leftHandTarget"; the
// frame the cranks ("frame/crank"), which the pedal stroke turns.
//
// The level wires what lies outside the bicycle (gameScenario, checkpoints) with wireBicycle.

#include <vector>

#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace platform {
class Material;
class Node;
}  // namespace platform
namespace riding {
class KelboTest;
}

namespace scenes {

// The bicycle's physical values. The controller assumes its centre of mass hangs well below
// the axles: with both wheels on the centre line that pendulum, and the angular drag the
// controller sets (speed / 20 + 7 per second), are what keep it upright.
struct BicycleSettings {
  float mass = 85;  // kg, bicycle and rider
  // kg m^2 about the centre of mass: pitch (x), yaw (y), roll (z). The marker sits far below
  // where the mass really is (the rider, about 1.3 m above it), so pitch and roll take the
  // inertia of that mass about the marker; yaw only sees its horizontal spread. Smaller roll
  // values let a half-second full steer at 45 km/h swing the bicycle past the crash window.
  platform::Vec3 inertia{60, 12, 70};
  float wheelbase = 1.1f;            // m, axle to axle
  float wheelRadius = 0.34f;         // m (27.5-inch tyre)
  float wheelMass = 2;               // kg, spin inertia 1/2 m r^2
  float wheelDamping = 0.06f;        // N m s/rad: rolling resistance, about 15 N for both wheels at 50 km/h
  float suspensionDistance = 0.12f;  // m of travel
  float spring = 12000;              // N/m per wheel (about half the sprung weight each)
  float damper = 1100;               // N s/m per wheel, a little under critical
  float targetPosition = 0.5f;       // 0 extended .. 1 compressed
  float forwardStiffness = 1.2f;     // tyre grip along the wheel (x the usual curve)
  // Tyre grip across the wheel (x the usual curve): loose dirt, about 0.6 g at the peak. More
  // grip lets a hard steer lean the bicycle past the window instead of sliding.
  float sidewaysStiffness = 0.6f;
  float normalCoM = -0.82f;     // m, marker height while riding (below the axles)
  float CoMWhenCrahsed = 0.3f;  // m, marker height after a tilt crash: falls over
  float crashAngle01 = 40;      // degrees of local roll: tipped past 40° either side ...
  float crashAngle02 = 320;     // ... is a crash (with the front wheel down)
  float EngineTorque = 4;       // N m per unit of pedal (x 20 in the controller: 80 N m)
  float airRes = 1.0f;          // drag factor: coasting settles near 50 km/h on a 12 % slope
};

// The bicycle's colours and its rider's. The frame colour is one material shared by every frame tube, so a
// garage recolours the whole frame through bicycleFrameMaterial.
struct BicycleLook {
  platform::Color frame{0.86f, 0.16f, 0.10f, 1};  // frame tubes and swingarm
  // The rider's clothes: an index into riderLook's table (rider.h), or -1 for the player's
  // rider in use, which the garage's dressers put on at scene start ("acilanAdam").
  int rider = -1;
};

// Builds the bicycle under `root` (the caller names it "rigid_bike").
riding::KelboTest& buildBicycle(platform::Node& root, const BicycleSettings& settings = {},
                                const BicycleLook& look = {});

// The frame-colour material of a bicycle built by buildBicycle (null for other nodes).
// Changing its colour recolours every frame tube at once.
platform::Material* bicycleFrameMaterial(platform::Node& bike);

// Sets the controller's references to the level's objects.
void wireBicycle(platform::Node& bike, platform::Node& gameScenario, std::vector<platform::Node*> checkpoints);

}  // namespace scenes
