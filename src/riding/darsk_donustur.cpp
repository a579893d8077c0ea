/*
 * Advances a bicycle by one physics step: wheel visuals, drag and speed, drive, steering, release
 * of the wheels, then the crash checks. Input comes from the record on the "gameScenario" object,
 * and the results go to the rigid body and the two wheel colliders. The CoM node holds the wanted
 * centre of mass; moving it has no effect on the body until applyCoM copies its local position.
 * Once crash has set the crashed flag, no method here clears it, and drive, steering and riding
 * drag stay off.
 */
#include "riding/darsk_donustur.h"

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "riding/bike_speed.h"
#include "riding/control_hub.h"
#include "riding/wheel_visuals.h"

namespace riding {

using platform::Vec3;

platform::RigidBody* DarskDönüstür::body() const { return node().getComponent<platform::RigidBody>(); }

void DarskDönüstür::setMarker(Vec3 local) {
  if (CoM) CoM->setLocalPosition(local);
}
void DarskDönüstür::applyCoM() {
  if (auto* rb = body(); rb && CoM) rb->setCenterOfMass(CoM->localPosition());
}

void DarskDönüstür::awake() {
  if (platform::Node* g = engine().find("gameScenario")) outsideControls = g->getComponent<controlHub>();
  if (auto* rb = body()) prepareRidingBody(*rb, CoM);
  // Scales the configured value in place, so a value of 5 becomes 100 and a second awake would
  // multiply it again.
  EngineTorque *= 20;
}

void DarskDönüstür::ApplyLocalPositionToVisuals(platform::WheelCollider& wheel) {
  const float dt = time().deltaTime();
  // A zero time step gives a spin of 0 instead of a division by zero.
  const float spin = dt > 0 ? wheel.rpm() / dt : 0;
  const bool airborne = placeVisualWheel(physics(), wheel, spin, wheelCCenter, hit);
  // The front wheel is recognised by its node name; under another name isFrontWheelInAir would
  // stop being updated.
  if (wheel.node().name == "coll_front_wheel") {
    isFrontWheelInAir = airborne;
    if (test) {
      Vec3 s = test->localScale();
      s.x = airborne ? 1.0f : 0.0f;
      test->setLocalScale(s);
    }
  }
}

void DarskDönüstür::crash() {
  if (auto* rb = body()) {
    rb->drag = 0.1f;
    rb->angularDrag = 0.01f;
  }
  crashed = true;
  if (test) {
    Vec3 s = test->localScale();
    s.y = 1;
    test->setLocalScale(s);
  }
}

void DarskDönüstür::fixedUpdate() {
  platform::RigidBody* rb = body();
  if (!rb || !coll_frontWheel || !coll_rearWheel) return;
  platform::WheelCollider& front = *coll_frontWheel;
  platform::WheelCollider& rear = *coll_rearWheel;
  // Without an input record only the steps that read it are skipped: the wheels, fork and
  // crash checks still run.
  const controlHub* hub = outsideControls;
  const float V = hub ? inputValue(hub->Vertical) : 0;
  const float H = hub ? inputValue(hub->Horizontal) : 0;

  // Comes before the input steps because it refreshes isFrontWheelInAir, which the release test
  // reads later in the same step.
  ApplyLocalPositionToVisuals(front);
  ApplyLocalPositionToVisuals(rear);

  followFork(meshFrontWheel, suspensionFront_down);

  const float v = rb->velocity().length();
  if (!crashed) applyRidingDrag(*rb, airRes);

  bikeSpeed = roundedKmh(v);

  // Drive only; a negative input keeps whatever torques are set.
  if (hub && !crashed && V > 0) {
    front.brakeTorque = 0;
    rear.motorTorque = EngineTorque * V;
    if (CoM) {
      Vec3 p = CoM->localPosition();
      CoM->setLocalPosition({p.x, normalCoM, 0});
    }
    applyCoM();
  }

  // Steering at full limit whatever the sensitivity; the handlebar keeps its rotation at 0.
  if (!hub) {
    tempMaxWheelAngle = wheelbarRestrictCurve.evaluate(bikeSpeed);
  } else if (crashed || H == 0) {
    front.steerAngle = 0;
    tempMaxWheelAngle = wheelbarRestrictCurve.evaluate(bikeSpeed);
  } else {
    front.steerAngle = steeringAngle(wheelbarRestrictCurve, bikeSpeed, H, 1, false, tempMaxWheelAngle);
    if (steeringWheel) {
      const platform::Quat fr = front.node().rotation();
      steeringWheel->setRotation(fr * platform::Quat::euler(0, front.steerAngle, fr.z));
    }
  }

  // Cannot undo the drive torque set above, since for V above 0 both release conditions are false.
  if (hub && releasesWheels(V, crashed, hub->rearBrakeOn, isFrontWheelInAir)) {
    if (CoM) {
      Vec3 p = CoM->localPosition();
      CoM->setLocalPosition({p.x, normalCoM, 0});
    }
    front.motorTorque = front.brakeTorque = 0;
    rear.motorTorque = rear.brakeTorque = 0;
    applyCoM();
  }

  // A z scale of exactly 1 on the test node triggers a crash by itself, whatever the bicycle's
  // angles.
  if (test && test->localScale().z == 1) {
    crash();
    setMarker({0, 1, 0});
    applyCoM();
  }

  // Roll or pitch window, airborne or not.
  const Vec3 e = node().localEulerAngles();
  if (inCrashWindow(e.z, crashAngle01, crashAngle02) || inCrashWindow(e.x, crashAngle03, crashAngle04)) {
    crash();
    // Comes after the test node's trigger, so when both apply in one step this marker height is
    // the one that stays.
    setMarker({0, CoMWhenCrahsed, 0});
    applyCoM();
  }

  // Kept last so that a crash found in this very step also cancels the drive torque set earlier in
  // it.
  if (crashed) rear.motorTorque = 0;
}

}  // namespace riding
