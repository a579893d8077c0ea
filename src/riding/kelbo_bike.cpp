/*
 * Each physics step turns the two input axes into a steer angle and motor torque on the wheel
 * colliders; each frame then reads the colliders and the body back to pose the visuals. The frame
 * work runs in a fixed order, because the ray-based alignment overwrites the wheel poses the first
 * pass wrote. Wheel spin and both lean angles carry over from frame to frame, so they depend on
 * the frame time. Missing scene references are skipped one by one.
 */
#include "riding/kelbo_bike.h"

#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "riding/wheel_visuals.h"

namespace riding {

using platform::Quat;
using platform::Vec3;
using platform::mathf::clamp;
using platform::mathf::lerp;

void kelboBike::awake() {
  m_rigitbody = node().getComponent<platform::RigidBody>();
  if (m_rigitbody && centerOfMass) m_rigitbody->setCenterOfMass(centerOfMass->localPosition());
}

void kelboBike::fixedUpdate() {
  steer = input().getAxis("Horizontal");
  acceleration = input().getAxis("Vertical");
  finalAngel = steer * kMaxSteer;
  if (FrontWheelCollider) FrontWheelCollider->steerAngle = finalAngel;
  if (gidon) {
    Vec3 e = gidon->localEulerAngles();
    gidon->setLocalEulerAngles({e.x, finalAngel - 90, e.z});
  }
  if (FrontWheelCollider) FrontWheelCollider->motorTorque = acceleration * maxTorque;
  if (RearWheelCollider) RearWheelCollider->motorTorque = acceleration * maxTorque;
}

void kelboBike::update() {
  // Must come before WheelAlign, which keeps the position set here when its ray hits the bicycle
  // itself.
  UpdateMeshes();
  WheelAlign();
  Lean();
}

void kelboBike::UpdateMeshes() {
  auto place = [](platform::WheelCollider* wheel, platform::Node* visual) {
    if (!wheel || !visual) return;
    Vec3 p;
    Quat q;
    wheel->getWorldPose(p, q);
    visual->setPositionAndRotation(p, q);
  };
  place(FrontWheelCollider, FrontWheelTransform);
  place(RearWheelCollider, RearWheelTransform);
}

void kelboBike::alignWheel(platform::WheelCollider& wheel, platform::Node& visual, float& rotation) {
  const float s = node().localScale().y;
  platform::Node& wn = wheel.node();
  const Vec3 up = wn.up();
  const Vec3 origin = wn.transformPoint(wheel.center);
  platform::RaycastHit h;
  // The ray reaches from the wheel centre to the tyre's lowest point at full suspension travel,
  // scaled by the body's y scale. A miss therefore means the wheel hangs free, and it is drawn
  // fully extended.
  if (physics().raycast(origin, -up, (wheel.suspensionDistance + wheel.radius) * s, h, kWheelRayMask, false)) {
    const platform::Node* hitNode = h.node();
    if (!hitNode || hitNode->layer != platform::layers::nameToLayer("Bike"))
      visual.setPosition(h.point + up * wheel.radius * s);
  } else {
    visual.setPosition(origin - up * wheel.suspensionDistance * s);
  }
  // One rpm is 6 degrees per second, so 60 rpm over a 0.02 s frame adds 7.2 degrees.
  rotation += wheel.rpm() * 6 * time().deltaTime();
  const Quat wr = wn.rotation();
  visual.setRotation(wr * Quat::euler(rotation, wheel.steerAngle, wr.z));
}

void kelboBike::WheelAlign() {
  if (FrontWheelCollider && FrontWheelTransform) alignWheel(*FrontWheelCollider, *FrontWheelTransform, RotationValue1);
  if (RearWheelCollider && RearWheelTransform) alignWheel(*RearWheelCollider, *RearWheelTransform, RotationValue2);
  if (SteeringHandlebar && FrontWheelCollider) {
    const Quat wr = FrontWheelCollider->node().rotation();
    SteeringHandlebar->setRotation(wr * Quat::euler(0, FrontWheelCollider->steerAngle - 90, wr.z));
  }
}

void kelboBike::Lean() {
  if (!m_rigitbody) return;
  const float dt = time().deltaTime();
  const Vec3 localVelocity = node().inverseTransformDirection(m_rigitbody->velocity());
  const Vec3 localSpin = node().inverseTransformDirection(m_rigitbody->angularVelocity());
  // Eases towards the target instead of jumping: with a pitch rate of 2 rad/s the target is 8
  // degrees, and a 0.02 s frame covers a tenth of the gap, giving 0.8 from rest.
  verticalLean = clamp(lerp(verticalLean, localSpin.x * chassisVerticalLean, 5 * dt), -10, 10);
  // The lean flips with the direction of travel; standing still counts as rolling backwards.
  const float sign = localVelocity.z > 0 ? -1.0f : 1.0f;
  horizontalLean = clamp(lerp(horizontalLean, chassisHorizontalLean * sign * localSpin.y, 3 * dt), -50, 50);
  if (chassis) {
    const float yaw = 90 + chassis->localRotation().y + m_rigitbody->angularVelocity().z;
    chassis->setLocalRotation(Quat::euler(verticalLean, yaw, horizontalLean));
  }
  // Repeated every frame so that a marker moved at run time takes effect, here with the node's
  // scale applied.
  if (centerOfMass) m_rigitbody->setCenterOfMass(platform::scale(centerOfMass->localPosition(), node().localScale()));
}

}  // namespace riding
