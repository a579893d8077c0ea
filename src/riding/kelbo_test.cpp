#include "riding/kelbo_test.h"

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/prefs/prefs.h"
#include "playerdata/key_actions.h"
#include "playerdata/pref_keys.h"
#include "riding/control_hub.h"
#include "riding/keyboard_controls.h"
#include "riding/logic_anim.h"
#include "riding/spawn_hooks.h"
#include "riding/wheel_visuals.h"

namespace riding {

using platform::Vec3;

platform::RigidBody* KelboTest::body() const { return node().getComponent<platform::RigidBody>(); }

void KelboTest::setMarker(Vec3 local) {
  if (CoM) CoM->setLocalPosition(local);
}
void KelboTest::setMarkerY(float y) {
  if (!CoM) return;
  Vec3 p = CoM->localPosition();
  CoM->setLocalPosition({p.x, y, 0});
}
void KelboTest::applyCoM() {
  if (auto* rb = body(); rb && CoM) rb->setCenterOfMass(CoM->localPosition());
}
void KelboTest::setSignal(int axis, float value) {
  if (!test) return;
  Vec3 s = test->localScale();
  s[axis] = value;
  test->setLocalScale(s);
}
float KelboTest::signal(int axis) const { return test ? test->localScale()[axis] : 0.0f; }

void KelboTest::awake() {
  if (platform::Node* g = engine().find("gameScenario")) outsideControls = g->getComponent<controlHub>();
  if (auto* rb = body()) prepareRidingBody(*rb, CoM);
  EngineTorque *= 20;
  senss = sensitivityFactor(prefs().getInt(playerdata::keys::sens));
}

void KelboTest::ApplyLocalPositionToVisuals(platform::WheelCollider& wheel) {
  const float dt = time().deltaTime();
  const float spin = dt > 0 ? wheel.rpm() / (dt * 200) : 0;
  const bool airborne = placeVisualWheel(physics(), wheel, spin, wheelCCenter, hit);
  if (wheel.node().name == "coll_front_wheel") {
    isFrontWheelInAir = airborne;
    setSignal(0, airborne ? 1.0f : 0.0f);
  }
}

void KelboTest::crash() {
  if (auto* rb = body()) {
    rb->drag = 0.1f;
    rb->angularDrag = 0.01f;
  }
  crashed = true;
  setSignal(1, 1);
}

void KelboTest::fixedUpdate() {
  platform::RigidBody* rb = body();
  if (!rb || !coll_frontWheel || !coll_rearWheel) return;
  platform::WheelCollider& front = *coll_frontWheel;
  platform::WheelCollider& rear = *coll_rearWheel;
  // Without an input record (a parked bicycle in a scene with no "gameScenario" controls) only
  // the steps that read it are skipped: the wheels, fork, crash checks and brakes still run.
  const controlHub* hub = outsideControls;

  // 1. Visual wheels.
  ApplyLocalPositionToVisuals(front);
  ApplyLocalPositionToVisuals(rear);

  // 2. Fork: the lower fork follows the visual front wheel, which leans back as it rises.
  followFork(meshFrontWheel, suspensionFront_down);

  // 3. Drag grows with speed; the angular drag is what damps the roll swing.
  const float v = rb->velocity().length();
  if (!crashed) applyRidingDrag(*rb, airRes);

  // 4. Speed.
  bikeSpeed = signedBikeSpeed(v, front.rpm());

  // 5. Pedal: drive, brake or reverse.
  const float V = hub ? inputValue(hub->Vertical) : 0;
  if (hub && !crashed) {
    WheelTorques t{front.motorTorque, front.brakeTorque, rear.motorTorque, rear.brakeTorque};
    const PedalAction action = applyPedal(t, V, isReverseOn, bikeSpeed, EngineTorque, frenKuvveti);
    front.motorTorque = t.frontMotor;
    front.brakeTorque = t.frontBrake;
    rear.motorTorque = t.rearMotor;
    rear.brakeTorque = t.rearBrake;
    if (action == PedalAction::Drive) {
      ResFren = false;
      setMarkerY(normalCoM);
      applyCoM();
    } else if (action == PedalAction::Brake) {
      // The marker moves; the body's centre of mass follows at the next update.
      if (CoM) {
        Vec3 p = CoM->localPosition();
        CoM->setLocalPosition({p.x, normalCoM, p.z});
      }
    }
  }

  // 6. Steering, limited by speed; the handlebar turns with the front wheel.
  if (hub)
    front.steerAngle =
        steeringAngle(wheelbarRestrictCurve, bikeSpeed, inputValue(hub->Horizontal), senss, crashed, tempMaxWheelAngle);
  if (steeringWheel) {
    const platform::Quat fr = front.node().rotation();
    steeringWheel->setRotation(fr * platform::Quat::euler(0, front.steerAngle, fr.z));
  }

  // 7. Coasting release; no braking while the front wheel is off the ground.
  if (hub && releasesWheels(V, crashed, hub->rearBrakeOn, isFrontWheelInAir)) {
    setMarkerY(normalCoM);
    front.motorTorque = front.brakeTorque = 0;
    rear.motorTorque = rear.brakeTorque = 0;
    applyCoM();
  }

  // 8. Requested crash (the crash detector); repeats every step until Spawn clears it.
  if (signal(2) == 1) {
    crash();
    setMarker(kRequestedCrashCoM);
    applyCoM();
  }

  // 9. Tilt crash, only with the front wheel on the ground.
  if (!isFrontWheelInAir && inCrashWindow(node().localEulerAngles().z, crashAngle01, crashAngle02)) {
    crash();
    setMarker({0, CoMWhenCrahsed, 0});
    applyCoM();
  }

  // 11. A crashed bicycle is not driven.
  if (crashed) rear.motorTorque = 0;

  // 12. Hand brake, crashed or not.
  if (playerdata::actionHeld(input(), playerdata::action::handBrake)) {
    frenActive = true;
    front.motorTorque = rear.motorTorque = 0;
    front.brakeTorque = rear.brakeTorque = frenKuvveti;
  } else {
    frenActive = false;
  }

  // 13. Hold brake.
  if (ResFren) front.brakeTorque = kHoldBrake;
}

void KelboTest::Restart() {
  if (platform::Node* third = node().child(2)) third->setActive(true);
  Spawn();
  if (gameSenario)
    if (auto* kc = gameSenario->getComponent<keyboardControls>()) kc->Stamia = kc->eski;
}

void KelboTest::Spawn() {
  int index = prefs().getInt(playerdata::keys::check);
  // A stored checkpoint outside this level's list (another level's, or a damaged value)
  // spawns at the start rather than reading past the list.
  if (index < 0 || size_t(index) >= cheacPoints.size()) index = 0;

  if (auto* sounds = node().getComponent<CrashSoundReset>()) sounds->clearCrashSound();
  if (platform::Node* ragdoll = engine().find("adam3-(Clone)")) engine().destroy(*ragdoll);
  if (Driver) Driver->setActive(true);
  if (cameraAgain) cameraAgain->setActive(true);

  crashed = false;
  if (test) test->setLocalScale({0, 0, 0});

  if (!cheacPoints.empty() && cheacPoints[size_t(index)]) {
    platform::Node& at = *cheacPoints[size_t(index)];
    node().setPosition(at.position());
    node().setRotation(platform::Quat::euler(0, at.eulerAngles().y, 0));
  }
  for (platform::Node* cp : cheacPoints)
    if (cp)
      if (auto* c = cp->getComponent<CheckpointRearm>()) c->rearm();

  platform::RigidBody* rb = body();
  if (rb) {
    rb->setVelocity({});
    rb->setAngularVelocity({});
  }
  setMarker(kSpawnCoM);
  if (gameSenario)
    if (auto* kc = gameSenario->getComponent<keyboardControls>()) kc->setEnabled(true);
  if (coll_frontWheel) {
    coll_frontWheel->motorTorque = 0;
    coll_frontWheel->brakeTorque = kSpawnFrontBrake;
  }
  if (coll_rearWheel) {
    coll_rearWheel->motorTorque = 0;
    coll_rearWheel->brakeTorque = kSpawnRearBrake;
  }
  if (outsideControls) {
    outsideControls->Vertical = 0;
    outsideControls->Horizontal = 0;
  }
  applyCoM();
  if (outsideControls) outsideControls->restartBike = false;
  if (logic) logic->ragdollLaunched = false;
  ResFren = true;
}

}  // namespace riding
