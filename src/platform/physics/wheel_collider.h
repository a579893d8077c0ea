#pragma once
// A raycast wheel on the body of its node or of an ancestor: suspension ray, spring and
// damper, two-curve tyre friction and a spinning wheel with motor and brake torque. Rays,
// not shapes: wheels produce no collisions and are not hit by ray casts.
//
// Frame: the wheel centre is `center` in the wheel node's frame; the suspension runs along
// the node's down axis, the wheel rolls along the node's forward axis turned by the steer
// angle about its up axis. The wheel node's pose relative to the body is read when the
// world builds the wheel (refresh() to re-read it).

#include "platform/physics/collider.h"

namespace platform {

class WheelCollider : public Collider {
 public:
  float radius = 0.5f;              // m, > 0
  float mass = 20;                  // kg, > 0: spin inertia 1/2 m r^2 (a bicycle wheel is ~1.5..2)
  float wheelDampingRate = 0.25f;   // N m s/rad, >= 0: rolling damping torque per rad/s of spin
  float suspensionDistance = 0.3f;  // m, >= 0: travel of the suspension
  float forceAppPointDistance = 0;  // m, >= 0: tyre forces act this far above the contact along the suspension
  JointSpring suspensionSpring;
  WheelFrictionCurve forwardFriction{0.4f, 1, 0.8f, 0.5f, 1};
  WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};
  float motorTorque = 0;  // N m, signed: positive drives forward
  float brakeTorque = 0;  // N m, >= 0: stops the spin within a step at most, never reverses it
  float steerAngle = 0;   // degrees about the suspension axis, positive turns right

  // Spin rate, revolutions per minute, signed (positive rolls forward).
  float rpm() const;
  bool isGrounded() const;
  // False (hit untouched) while airborne.
  bool getGroundHit(WheelHit& hit) const;
  // Centre moved down by the current extension; turned by the steer angle and by the
  // accumulated spin about the axle.
  void getWorldPose(Vec3& pos, Quat& rot) const;
  // Current compression of the suspension, m (0 fully extended .. suspensionDistance).
  float compression() const { return compression_; }
  // Accumulated spin about the axle, degrees in [0, 360).
  float spinAngle() const { return spinDeg_; }

  const char* typeName() const override { return "WheelCollider"; }
  void dump(nlohmann::json& out) const override;

 private:
  friend class PhysicsWorld;
  friend class RigidBody;
  friend struct physics_detail::WorldImpl;
  float omega_ = 0;        // rad/s
  float spinDeg_ = 0;      // degrees
  float compression_ = 0;  // m
  bool grounded_ = false;
  bool hadContact_ = false;  // the previous step was grounded (damper needs a previous compression)
  // Within a step: the spring force, N, and whether the brake holds the wheel locked.
  float load_ = 0;
  bool locked_ = false;
  WheelHit hit_;
};

}  // namespace platform
