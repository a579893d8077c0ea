#pragma once
// A six-axis joint between the body of its node and `connectedBody` (or the world). The
// joint frame is `anchor` in the node's frame with x = `axis`, y = `secondaryAxis`
// (made orthogonal) and z = x cross y; the connected side takes the same world frame when
// the joint is built, so the joint starts at rest. Fields are read every step, so plain
// writes and the setters both act on the live joint.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/physics_types.h"

namespace platform {

class PhysicsWorld;
class RigidBody;
namespace physics_detail {
struct Joint;
struct WorldImpl;
}  // namespace physics_detail

class ConfigurableJoint : public Component {
 public:
  ~ConfigurableJoint() override;

  RigidBody* connectedBody = nullptr;  // nullptr: joined to the world
  Vec3 anchor{};                       // m, node frame
  Vec3 axis{1, 0, 0};                  // node frame, primary axis (joint x)
  Vec3 secondaryAxis{0, 1, 0};         // node frame (joint y)
  JointMotion xMotion = JointMotion::Free, yMotion = JointMotion::Free, zMotion = JointMotion::Free;
  JointMotion angularXMotion = JointMotion::Free, angularYMotion = JointMotion::Free,
              angularZMotion = JointMotion::Free;
  SoftJointLimit linearLimit;        // m, for the Limited linear axes: |offset| <= limit
  SoftJointLimit lowAngularXLimit;   // degrees, -180..180, lower bound about joint x
  SoftJointLimit highAngularXLimit;  // degrees, -180..180, upper bound about joint x
  SoftJointLimit angularYLimit;      // degrees, 0..180, symmetric about joint y
  SoftJointLimit angularZLimit;      // degrees, 0..180, symmetric about joint z
  JointDrive angularXDrive;          // pulls the rotation about x towards targetRotation
  JointDrive angularYZDrive;         // the same about y and z
  // Goal of the drives, joint frame. As in the usual engine the joint turns towards the
  // inverse of this rotation.
  Quat targetRotation{};
  bool enableCollision = false;  // do the two bodies collide with each other

  void setLinearLimit(SoftJointLimit l) { linearLimit = l; }
  void setLowAngularXLimit(SoftJointLimit l) { lowAngularXLimit = l; }
  void setHighAngularXLimit(SoftJointLimit l) { highAngularXLimit = l; }
  void setAngularYLimit(SoftJointLimit l) { angularYLimit = l; }
  void setAngularZLimit(SoftJointLimit l) { angularZLimit = l; }
  void setAngularXDrive(JointDrive d) { angularXDrive = d; }
  void setAngularYZDrive(JointDrive d) { angularYZDrive = d; }
  void setTargetRotation(Quat q) { targetRotation = q; }

  const char* typeName() const override { return "ConfigurableJoint"; }
  void onEffectiveActiveChanged(bool active) override;
  void onRemoved() override;

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::WorldImpl;
  PhysicsWorld* world_ = nullptr;
  physics_detail::Joint* joint_ = nullptr;
};

}  // namespace platform
