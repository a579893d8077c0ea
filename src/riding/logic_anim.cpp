/*
 * Drives the rider's animator from the input, the crash state and the bicycle's speed. update()
 * first ramps the two blend values towards the input, then lets bikerComeback() pull back those
 * whose inputs are zero, sending changed values to the animator as it goes. Ragdoll and look
 * target follow, and the low-speed layer comes last because its early returns would skip anything
 * placed after it. onAnimatorIK() reads the lookPoint chosen in update(). The pointers cached by
 * awake() may be null: the work that needs them is then skipped, or the input reads as zero.
 */
#include "riding/logic_anim.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/physics/rigid_body.h"
#include "riding/bike_speed.h"
#include "riding/control_hub.h"
#include "riding/kelbo_test.h"

namespace riding {

namespace {
// Below this speed (km/h) the low-speed layer fades in: weight (15 - speed) / 15.
constexpr float kSlowKmh = 15;
// Tilt (degrees either side of upright, pitch or roll) beyond which that layer is left alone.
constexpr float kUprightDegrees = 10;
constexpr int kSlowLayer = 3;
constexpr float kLookAtWeight = 0.5f;
}  // namespace

// bikeRideOn and camPoint must be assigned before this runs, since both are read here once; a
// bicycle assigned later would leave bikeStatusCrashed null, and step 8 of update() needs it.
void Logic_anim::awake() {
  if (platform::Node* g = engine().find("gameScenario")) outsideControls = g->getComponent<controlHub>();
  myAnimator = node().getComponent<platform::Animator>();
  lookPoint = camPoint;
  if (bikeRideOn) bikeStatusCrashed = bikeRideOn->getComponent<KelboTest>();
  // No other method of this class writes layer 2; the low-speed pose uses layer 3.
  if (myAnimator) myAnimator->setLayerWeight(2, 0);
}

void Logic_anim::setLean() {
  if (myAnimator) myAnimator->setFloat("lean", bikerLeanAngle);
}

void Logic_anim::setMoveAlong() {
  if (myAnimator) myAnimator->setFloat("moveAlong", bikerMoveAlong);
}

// Uses the length of the whole velocity, so vertical motion counts and direction is lost, which is
// why update() asks isReverseOn separately. Without a body the result is 0, which update() treats
// as standing still.
float Logic_anim::bikeSpeedKmh() const {
  auto* body = bikeRideOn ? bikeRideOn->getComponent<platform::RigidBody>() : nullptr;
  return body ? roundedKmh(body->velocity().length()) : 0;
}

void Logic_anim::update() {
  // 1.
  if (!fakeCharPhysJoint) return;
  // 2.
  node().setLocalEulerAngles(fakeCharPhysJoint->localEulerAngles());

  const float dt = time().deltaTime();
  // A missing input record reads as released controls, so the rider settles to neutral through
  // bikerComeback().
  const float H = outsideControls ? outsideControls->Horizontal : 0;
  const float V = outsideControls ? outsideControls->Vertical : 0;
  const float HS = outsideControls ? outsideControls->HorizontalMassShift : 0;
  const float VS = outsideControls ? outsideControls->VerticalMassShift : 0;
  // References to the members, because setLean() and setMoveAlong() send the members and must see
  // the value just computed.
  float& lean = bikerLeanAngle;
  float& moveAlong = bikerMoveAlong;

  // 3. Lean from steering. The left rule's threshold is 0.1 and the right one's 0, so with
  // the bar straight a left lean snaps to 0 while a right lean falls at 4 per second.
  if (H < 0.1f && lean >= -1) {
    // H is the floor of the fall: with H = -1, dt = 0.02 and lean 0 the result is -0.08, and later
    // frames continue down to -1.
    lean = std::max(lean - 4 * dt, H);
    setLean();
  }
  if (H > 0 && lean <= 1) {
    lean = std::min(lean + 4 * dt, H);
    setLean();
  }
  // 4. Posture from pedalling.
  if (V > 0 && moveAlong < 1) {
    // Rises by 1 per second and stops at V, so V = 0.5 is reached from 0 in half a second. A
    // posture already above V drops to it at once: 0.8 with V = 0.3 becomes 0.3.
    moveAlong = std::min(moveAlong + dt, V);
    setMoveAlong();
  }
  if (V < 0 && moveAlong > -1) {
    moveAlong = std::max(moveAlong - dt, V);
    setMoveAlong();
  }
  // 5. Weight shift.
  if (HS < 0 && lean >= -1) {
    lean = std::max(lean - 2 * dt, HS);
    setLean();
  }
  if (HS > 0 && lean <= 1) {
    lean = std::min(lean + 2 * dt, HS);
    setLean();
  }
  if (VS > 0 && moveAlong < 1) {
    moveAlong = std::min(moveAlong + dt, VS);
    setMoveAlong();
  }
  if (VS < 0 && moveAlong > -1) {
    moveAlong = std::max(moveAlong - dt, VS);
    setMoveAlong();
  }
  // 6. The restart key takes the ragdoll away and shows the rider again.
  if (outsideControls && outsideControls->restartBike) {
    // Looked up by name because createRagDoll() keeps no pointer to the copy it makes.
    if (platform::Node* doll = engine().find("char_ragDoll(Clone)")) engine().destroy(*doll);
    if (platform::Node* hips = node().find("root/Hips")) hips->setActive(true);
    // Re-arms step 8, which runs later in this same frame and creates another ragdoll if the crash
    // flag is still set.
    ragdollLaunched = false;
  }
  // 7.
  bikerComeback();
  // 8.
  if (bikeRideOn && bikeRideOn->name == "rigid_bike" && bikeStatusCrashed && bikeStatusCrashed->crashed &&
      !ragdollLaunched) {
    createRagDoll();
    // buildBicycle points this at the same "root/Hips" node that step 6 shows again.
    if (oldRagDoll) oldRagDoll->setActive(false);
  }
  // 9. Look target.
  if (poi01 && poi01->activeInHierarchy() && distanceToPoi > (node().position() - poi01->position()).length())
    lookPoint = poi01;
  else
    lookPoint = camPoint;
  // 10. Low-speed pose.
  if (bikeSpeedKmh() > kSlowKmh || (bikeStatusCrashed && bikeStatusCrashed->isReverseOn)) return;
  reverseSpeed = 0;
  if (myAnimator) myAnimator->setFloat("reverseSpeed", 0);
  if (bikeRideOn) {
    const platform::Vec3 e = bikeRideOn->localEulerAngles();
    // Expects angles from 0 to 360, where a small negative tilt reads as nearly 360: 355 counts as
    // upright, 340 and 20 as tilted.
    const auto tilted = [](float a) { return a > kUprightDegrees && a < 360 - kUprightDegrees; };
    if (tilted(e.z) || tilted(e.x)) return;
  }
  // Standing still gives 1, 6 km/h gives (15 - 6) / 15 = 0.6 and 15 km/h gives 0; the speed check
  // above keeps the weight from going negative.
  if (myAnimator) myAnimator->setLayerWeight(kSlowLayer, (kSlowKmh - bikeSpeedKmh()) / kSlowKmh);
}

// Runs after the input steps and adds to them. With H and HS at 0, dt = 0.02 and lean 0.5, step 3
// first lowers lean to 0.42, then this takes off 0.12 and leaves 0.30. The tests are for exactly
// 0, so the slightest input on either axis of a pair stops the return.
void Logic_anim::bikerComeback() {
  const float dt = time().deltaTime();
  const float H = outsideControls ? outsideControls->Horizontal : 0;
  const float V = outsideControls ? outsideControls->Vertical : 0;
  const float HS = outsideControls ? outsideControls->HorizontalMassShift : 0;
  const float VS = outsideControls ? outsideControls->VerticalMassShift : 0;
  if (H == 0 && HS == 0) {
    if (bikerLeanAngle > 0) {
      bikerLeanAngle -= 6 * dt;
      setLean();
    }
    if (bikerLeanAngle < 0) {
      bikerLeanAngle += 6 * dt;
      setLean();
    }
  }
  // Steps 4 and 5 leave the posture alone at zero input, so this is its only way back, at 2 per
  // second.
  if (V == 0 && VS == 0) {
    if (bikerMoveAlong > 0) {
      bikerMoveAlong -= 2 * dt;
      setMoveAlong();
    }
    if (bikerMoveAlong < 0) {
      bikerMoveAlong += 2 * dt;
      setMoveAlong();
    }
  }
}

void Logic_anim::createRagDoll() {
  if (ragdollLaunched) return;
  if (ragDoll) {
    const platform::Vec3 at = bikee ? bikee->position() : node().position();
    const platform::Quat turn = bikee ? bikee->rotation() : node().rotation();
    engine().instantiate(ragDoll, at, turn);
  }
  // Set even when there is no template, so that update() does not come back here every frame of
  // the crash.
  ragdollLaunched = true;
}

// The layer is not consulted: each call sets the same goals. Since buildBicycle hangs the hand
// targets on the handlebar, the hands follow the steering.
void Logic_anim::onAnimatorIK(int layer) {
  if (!myAnimator) return;
  using platform::AvatarIKGoal;
  if (IK_rightHandTarget) {
    myAnimator->setIKPositionWeight(AvatarIKGoal::RightHand, float(IK_rightWeight));
    myAnimator->setIKRotationWeight(AvatarIKGoal::RightHand, float(IK_rightWeight));
    myAnimator->setIKPosition(AvatarIKGoal::RightHand, IK_rightHandTarget->position());
    myAnimator->setIKRotation(AvatarIKGoal::RightHand, IK_rightHandTarget->rotation());
  }
  if (IK_leftHandTarget) {
    myAnimator->setIKPositionWeight(AvatarIKGoal::LeftHand, float(IK_leftWeight));
    myAnimator->setIKRotationWeight(AvatarIKGoal::LeftHand, float(IK_leftWeight));
    myAnimator->setIKPosition(AvatarIKGoal::LeftHand, IK_leftHandTarget->position());
    myAnimator->setIKRotation(AvatarIKGoal::LeftHand, IK_leftHandTarget->rotation());
  }
  if (lookPoint) myAnimator->setLookAtPosition(lookPoint->position());
  myAnimator->setLookAtWeight(kLookAtWeight);
}

void Logic_anim::dump(nlohmann::json& out) const {
  out["lean"] = bikerLeanAngle;
  out["moveAlong"] = bikerMoveAlong;
  out["reverseSpeed"] = reverseSpeed;
  auto& w = out["layerWeights"] = nlohmann::json::array();
  // Writes four entries even without an animator, so the array keeps its shape.
  for (int l = 0; l < 4; ++l) w.push_back(myAnimator ? myAnimator->getLayerWeight(l) : 0.0f);
  out["ragdollLaunched"] = ragdollLaunched;
}

}  // namespace riding
