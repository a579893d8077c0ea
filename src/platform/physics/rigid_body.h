#pragma once
// A simulated body on a node. Its colliders are the colliders on the node and on its
// descendants (a compound), down to the next descendant with a body of its own.
//
// Pose: the node's world position and rotation are the body's; after each physics step the
// world writes the simulated pose into the node. Setting the node's pose from code teleports
// the body at the next step (the world notices the change since its last write). The body
// origin is the node origin; the centre of mass is an offset in the node's frame and moving
// it never moves the node.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/physics_types.h"

namespace platform {

class PhysicsWorld;
namespace physics_detail {
struct Body;
struct WorldImpl;
}  // namespace physics_detail

class RigidBody : public Component {
 public:
  RigidBody() = default;
  ~RigidBody() override;

  float mass = 1;             // kg, > 0 (values <= 0 are read as 1e-3)
  float drag = 0;             // 1/s, >= 0: each step v *= 1 / (1 + drag * dt)
  float angularDrag = 0.05f;  // 1/s, >= 0: the same for the angular velocity
  bool useGravity = true;
  bool isKinematic = false;                  // moved by code (movePosition / moveRotation or the node), pushes others
  float maxAngularVelocity = 7;              // rad/s, > 0: |angular velocity| is clamped to it after each step
  uint32_t constraints = constraints::None;  // freeze flags, world axes
  bool interpolate = false;                  // draw pose interpolated between steps (PhysicsWorld::drawPose)

  // Linear velocity of the centre of mass, m/s world. Setting it is a new state of motion,
  // and the body's wheels follow it: each spins at the new velocity along its heading over
  // its radius (0 when the velocity is zeroed). Impulses and velocity changes from addForce
  // are pushes and leave the spin to the tyres. Moving the node by code (a teleport) resets
  // the wheels' spin to 0.
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  // rad/s world.
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);

  // Centre of mass in the node's frame, m. Computed from the colliders until set.
  Vec3 centerOfMass() const;
  // Moves only the point forces act about, never the body; keeps the inertia tensor.
  void setCenterOfMass(Vec3 local);
  Vec3 worldCenterOfMass() const;
  // Principal moments about the centre of mass, node axes, kg m^2. Computed from the
  // colliders (uniform density, parallel-axis theorem for offset children) until set.
  Vec3 inertiaTensor() const;
  void setInertiaTensor(Vec3 principal);

  void addForce(Vec3 f, ForceMode m = ForceMode::Force);
  void addTorque(Vec3 t, ForceMode m = ForceMode::Force);
  void addRelativeTorque(Vec3 localT, ForceMode m = ForceMode::Force);
  void addForceAtPosition(Vec3 f, Vec3 worldPoint, ForceMode m = ForceMode::Force);

  // Kinematic moves: the body reaches the pose at the end of the next step, pushing what
  // is in its way. On a dynamic body they teleport.
  void movePosition(Vec3 worldPosition);
  void moveRotation(Quat worldRotation);

  void sleep();
  bool isSleeping() const;

  // Body pose as simulated (the node's pose after the last step).
  Vec3 position() const;
  Quat rotation() const;

  const char* typeName() const override { return "RigidBody"; }
  void dump(nlohmann::json& out) const override;
  void onEffectiveActiveChanged(bool active) override;
  void onRemoved() override;

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::WorldImpl;
  PhysicsWorld* world_ = nullptr;
  physics_detail::Body* body_ = nullptr;  // owned by the world while registered
  void writeVelocity(Vec3 v);             // velocity without touching the wheels' spin
  // State kept while the body is not in a world (or before its first step).
  Vec3 velocity_{}, angularVelocity_{};
  Vec3 com_{}, inertia_{1, 1, 1};
  bool comSet_ = false, inertiaSet_ = false;
  // Continuous force and torque for the next step, N and N m world (about the centre of mass).
  Vec3 force_{}, torque_{};
  bool hasMove_ = false, hasMoveRotation_ = false;
  Vec3 movePos_{};
  Quat moveRot_{};
};

}  // namespace platform
