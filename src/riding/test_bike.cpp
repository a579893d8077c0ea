/*
 * Runs two independent keyboard test vehicles from their per-frame updates. For the bicycle, the
 * frame body's speed is read first and feeds the steering joints' limit, the camera's view and the
 * yaw torque, so a bicycle at rest gets no yaw. Missing nodes, bodies and joints are skipped, so a
 * partly wired vehicle still runs.
 */
#include "riding/test_bike.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/camera.h"
#include "platform/log/log.h"

namespace riding {

using platform::Quat;
using platform::Vec3;
namespace constraints = platform::constraints;

namespace {
platform::RigidBody* bodyOf(platform::Node* n) { return n ? n->getComponent<platform::RigidBody>() : nullptr; }
platform::ConfigurableJoint* jointOf(platform::Node* n) {
  return n ? n->getComponent<platform::ConfigurableJoint>() : nullptr;
}
// The debug log of the test rig: the speed each frame, on stderr when TRELVAN_DEBUG_LOG is set.
void debugLog(float kmh) {
  // The environment is read once, at the first call; setting the variable later has no effect.
  static const bool on = std::getenv("TRELVAN_DEBUG_LOG") != nullptr;
  if (on) platform::log::debug("bike", "%g", double(kmh));
}
}  // namespace

void bike::awake() {
  jointdeger = 30;
  // OnTeker1 is driven too but keeps its own limit.
  if (auto* rb = bodyOf(ArkaTeker)) rb->maxAngularVelocity = 100;
  if (auto* rb = bodyOf(OnTeker)) rb->maxAngularVelocity = 100;
}

void bike::update() {
  const float dt = time().deltaTime();
  platform::RigidBody* frame = bodyOf(Mesh);
  const float v = frame ? frame->velocity().length() : 0.0f;
  platform::ConfigurableJoint* frontJoint = jointOf(OnTeker);
  platform::ConfigurableJoint* barJoint = jointOf(direksiyon);

  // 1. The steering joints stiffen above 25 (test-rig km/h).
  jointdeger = platform::mathf::moveTowards(jointdeger, v * kSpeedFactor > 25 ? 3.0f : 30.0f, 15 * dt);
  // At 15 degrees per second, the change from 30 to 3 takes 1.8 s; the threshold of 25 lies near
  // 8.2 m/s.
  for (auto* j : {frontJoint, barJoint})
    if (j) j->setAngularZLimit({jointdeger, 0});

  // 2. The camera widens with speed.
  if (auto* cam = platform::Camera::main(engine()))
    cam->fieldOfView = platform::mathf::lerp(cam->fieldOfView, v * kSpeedFactor * 0.5f + 60, 15 * dt);

  // 3.
  debugLog(v * 3.6f);

  // 4. Steering and yaw.
  const float E = std::fmod(std::fabs(Mesh ? Mesh->localEulerAngles().y : 0.0f), 360.0f);
  const platform::Input& in = input();
  auto steerJoints = [&](Quat target, float t) {
    for (auto* j : {frontJoint, barJoint})
      if (j) j->targetRotation = platform::slerp(j->targetRotation, target, t);
  };
  // Lifts the freeze first, since a body held about Y would not answer the torque.
  auto yaw = [&](float torque) {
    if (!frame) return;
    frame->constraints = constraints::None;
    frame->addRelativeTorque({0, torque, 0});
  };
  auto freezeYaw = [&] {
    if (frame) frame->constraints = constraints::FreezeRotationY;
  };
  if (in.getKey(platform::Key::A)) {
    steerJoints(Quat(0, 0, 1, 1).normalized(), dt);
    // Turns until the heading reaches 30 degrees: from 350 it passes through 0 and is frozen at
    // 30. D mirrors this down to 330.
    if (E < 30 || E >= 180)
      yaw(v * 6.5e8f * dt);
    else
      freezeYaw();
  } else if (in.getKey(platform::Key::D)) {
    steerJoints(Quat(0, 0, -1, 1).normalized(), dt);
    if (E > 330 || E <= 180)
      yaw(-v * 6.5e8f * dt);
    else
      freezeYaw();
  } else {
    // With no steering key the joints straighten at fifteen times the rate they turn in, and the
    // frame is pushed back until it is within 10 degrees of straight.
    steerJoints(Quat::identity(), 15 * dt);
    if (10 < E && E < 180)
      yaw(-v * 5.5e7f * dt);
    else if (190 < E && E < 350)
      yaw(v * 5.5e7f * dt);
    else
      freezeYaw();
  }

  // 5. Drive.
  float drive = 0;
  if (in.getKey(platform::Key::W))
    drive = speed;
  else if (in.getKey(platform::Key::S))
    drive = -speed;
  if (drive != 0 && ArkaTeker) {
    // With speed 100 and a 0.02 s frame, each body gets 2 N m. Both use ArkaTeker's axis, so
    // without that node neither is driven.
    const Vec3 torque = ArkaTeker->up() * drive * dt;
    if (auto* rb = bodyOf(ArkaTeker)) rb->addTorque(torque);
    if (auto* rb = bodyOf(OnTeker1)) rb->addTorque(torque);
  }
}

void carScript::update() {
  if (input().getKeyDown(platform::Key::Space)) go = true;
  if (go) {
    // Written again each frame, so a changed enginePower takes effect while driving.
    if (wheelRR) wheelRR->motorTorque = float(enginePower);
    if (wheelRL) wheelRL->motorTorque = float(enginePower);
  }
}

}  // namespace riding
