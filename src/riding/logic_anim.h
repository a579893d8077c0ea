#pragma once
// The rider on the bicycle. Every frame it turns the shared input record into the rider's
// two blend values, "lean" (sideways, -1 left .. 1 right) and "moveAlong" (posture, -1 weight
// back .. 1 out of the saddle and forward), which rise and fall at fixed rates and return to
// neutral when the input is released; it fades in the low-speed layer (3) below 15 km/h,
// chooses the head's look target and, in the animation system's IK pass, pins both hands to
// the handlebar. When the bicycle crashes it puts a ragdoll copy in the rider's place.

#include "platform/core/component.h"
#include "platform/core/scene.h"

namespace platform {
class Animator;
class Node;
}  // namespace platform

namespace riding {

class controlHub;
class KelboTest;

class Logic_anim : public platform::Behaviour {
 public:
  platform::Ref<platform::Animator> myAnimator;      // set at creation: the animator on this object
  platform::Ref<platform::Node> bikee;               // the ragdoll is created at this node's world pose
  int IK_rightWeight = 1;                        // 0..1, weight of the right hand's goal
  int IK_leftWeight = 1;                         // 0..1, weight of the left hand's goal
  float bikerLeanAngle = 0;                      // "lean", -1 .. 1, negative left
  float bikerMoveAlong = 0;                      // "moveAlong", -1 .. 1, positive forward
  float reverseSpeed = 0;                        // "reverseSpeed"; only ever set to 0 here
  platform::Ref<platform::Node> lookPoint;           // current head look target (camPoint at creation)
  platform::Ref<platform::Node> camPoint;            // default look target
  platform::Ref<platform::Node> poi01;               // point of interest looked at when near
  float distanceToPoi = 0;                       // m: poi01 is looked at when nearer than this
  platform::Ref<platform::Node> IK_rightHandTarget;  // hand goals on the handlebar; either may be absent
  platform::Ref<platform::Node> IK_leftHandTarget;
  platform::Template ragDoll;                   // copied into the scene at a crash
  bool ragdollLaunched = false;                 // from the ragdoll's creation to the next respawn
  platform::Ref<platform::Node> fakeCharPhysJoint;  // its local rotation is copied each frame; without it nothing runs
  platform::Ref<platform::Node> bikeRideOn;         // the bicycle body, named "rigid_bike"
  platform::Ref<KelboTest> bikeStatusCrashed;       // set at creation: the controller on bikeRideOn
  platform::Ref<controlHub> outsideControls;        // set at creation: the shared input record
  platform::Ref<platform::Node> oldRagDoll;         // the riding body, hidden when the ragdoll appears

  // Returns "lean" and "moveAlong" towards neutral while their inputs are released.
  void bikerComeback();
  // Creates the ragdoll copy once (until ragdollLaunched is cleared).
  void createRagDoll();

  void awake() override;
  void update() override;
  void onAnimatorIK(int layer) override;
  const char* typeName() const override { return "Logic_anim"; }
  void dump(nlohmann::json& out) const override;

 private:
  void setLean();
  void setMoveAlong();
  float bikeSpeedKmh() const;
};

}  // namespace riding
