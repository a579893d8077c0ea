#pragma once
// A small self-contained bicycle on two wheel colliders, driven by the virtual axes
// "Horizontal" and "Vertical" (not the shared input record): both wheels driven, 30° steering
// without a speed limit, visual wheels placed on the ground by rays, a chassis that leans with
// the body's rotation rates, and the centre of mass kept on a marker. No crash, no respawn.

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {
class Node;
class RigidBody;
class WheelCollider;
}  // namespace platform

namespace riding {

class kelboBike : public platform::Behaviour {
 public:
  // Scene references.
  platform::Ref<platform::Node> gidon;                // handlebar turned by the steering input
  platform::Ref<platform::Node> centerOfMass;         // centre-of-mass marker, a child of the body
  platform::Ref<platform::Node> SteeringHandlebar;    // optional second handlebar
  platform::Ref<platform::Node> FrontWheelTransform;  // visual wheels
  platform::Ref<platform::Node> RearWheelTransform;
  platform::Ref<platform::WheelCollider> FrontWheelCollider;
  platform::Ref<platform::WheelCollider> RearWheelCollider;
  platform::Ref<platform::Node> chassis;           // visual chassis that leans
  platform::Ref<platform::RigidBody> m_rigitbody;  // the body on this node, taken at creation

  // Tunables.
  float maxTorque = 100;            // N m per unit of "Vertical", both wheels
  float chassisVerticalLean = 4;    // degrees per rad/s of pitch rate
  float chassisHorizontalLean = 4;  // degrees per rad/s of yaw rate

  // State.
  float RotationValue1 = 0;  // degrees, accumulated spin of the visual front wheel
  float RotationValue2 = 0;  // degrees, rear
  float verticalLean = 0;    // degrees, -10..10
  float horizontalLean = 0;  // degrees, -50..50
  float steer = 0;           // last "Horizontal"
  float acceleration = 0;    // last "Vertical"
  float finalAngel = 0;      // degrees, last front steer angle

  // Steering angle at full input, degrees.
  static constexpr float kMaxSteer = 30;

  void UpdateMeshes();
  void WheelAlign();
  void Lean();

  void awake() override;
  void fixedUpdate() override;
  void update() override;
  const char* typeName() const override { return "kelboBike"; }

 private:
  void alignWheel(platform::WheelCollider& wheel, platform::Node& visual, float& rotation);
};

}  // namespace riding
