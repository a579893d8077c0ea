#pragma once
// Plain value types of the physics layer: force modes, freeze flags, materials, ray and
// contact records, suspension springs and tyre friction curves.

#include <cstdint>
#include <vector>

#include "platform/core/bounds.h"
#include "platform/core/math.h"

namespace platform {

class Node;
class Collider;
class RigidBody;

// How a force or torque passed to a body is read.
//   Force:          N (or N m), applied over the next step, scaled by 1/mass (1/inertia)
//   Acceleration:   m/s^2 (rad/s^2), applied over the next step, mass ignored
//   Impulse:        N s (N m s), applied at once
//   VelocityChange: m/s (rad/s), applied at once, mass ignored
// Force and Acceleration are continuous: calls add up until the next physics step uses them,
// then they are cleared, so a call from per-frame work acts on the next step only.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Freeze flags of a body, world axes (combine with |).
namespace constraints {
enum : uint32_t {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126
};
}  // namespace constraints

// Surface of a collider. Two touching colliders use the average of their values.
struct PhysicMaterial {
  float dynamicFriction = 0.6f;  // Coulomb coefficient while sliding, 0..inf (typ. 0..1)
  float staticFriction = 0.6f;   // at rest, 0..inf; the solver has one coefficient: the larger is used
  float bounciness = 0;          // restitution, 0 (none) .. 1 (elastic)
};

struct RaycastHit {
  Vec3 point{};        // world, m
  Vec3 normal{};       // world, unit, facing the ray
  float distance = 0;  // m from the ray origin
  Collider* collider = nullptr;
  RigidBody* rigidbody() const;  // the collider's body, nullptr for static colliders
  Node* node() const;            // the collider's node
};

struct ContactPoint {
  Vec3 point{};   // world, m
  Vec3 normal{};  // world, unit, pointing from the other object towards the receiver
};

// What a body's behaviours receive when a new contact with another object begins.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  RigidBody* rigidbody = nullptr;  // the other body, nullptr when it is static
  Vec3 relativeVelocity{};         // m/s, receiver's velocity minus the other's, just before contact
  std::vector<ContactPoint> contacts;
  // The other object: its body's node, or the collider's node when static.
  Node& node() const;
};

// Suspension spring of a wheel.
struct JointSpring {
  float spring = 35000;         // N/m, 0..inf
  float damper = 4500;          // N s/m, 0..inf
  float targetPosition = 0.5f;  // 0 fully extended .. 1 fully compressed: where the spring force is zero
};

// Two-segment tyre curve: from (0, 0) rising to the extremum, then to the asymptote, flat after.
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;    // slip at the peak, > 0
  float extremumValue = 1;      // force per unit load at the peak, >= 0
  float asymptoteSlip = 0.8f;   // slip where the curve turns flat, > extremumSlip
  float asymptoteValue = 0.5f;  // force per unit load beyond the asymptote, >= 0
  float stiffness = 1;          // multiplier of the whole curve, >= 0 (0 disables the tyre)
  // Force per unit load at |slip| (stiffness not applied).
  float evaluate(float slip) const;
};

struct WheelHit {
  Vec3 point{};            // world contact point, m
  Vec3 normal{};           // world ground normal
  Vec3 forwardDir{};       // world rolling direction (steer applied), in the contact plane
  Vec3 sidewaysDir{};      // world, right of forwardDir in the contact plane
  float force = 0;         // N, suspension force (the tyre load)
  float forwardSlip = 0;   // signed, (w r - v) / max(|v|, small)
  float sidewaysSlip = 0;  // signed, v_side / max(|v_forward|, small)
  Collider* collider = nullptr;
};

enum class JointMotion { Locked, Limited, Free };

struct SoftJointLimit {
  float limit = 0;       // degrees for angular limits, metres for the linear limit, >= 0
  float bounciness = 0;  // 0..1
};

struct JointDrive {
  float positionSpring = 0;      // N m/rad, 0..inf
  float positionDamper = 0;      // N m s/rad, 0..inf
  float maximumForce = 3.4e38f;  // N m, caps the drive torque
};

}  // namespace platform
