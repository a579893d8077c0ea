#include "platform/physics/rigid_body.h"
#include <nlohmann/json.hpp>
namespace platform {
RigidBody::~RigidBody() = default;
Vec3 RigidBody::velocity() const { return velocity_; }
void RigidBody::setVelocity(Vec3 v) { velocity_ = v; }
Vec3 RigidBody::angularVelocity() const { return angularVelocity_; }
void RigidBody::setAngularVelocity(Vec3 w) { angularVelocity_ = w; }
Vec3 RigidBody::centerOfMass() const { return com_; }
void RigidBody::setCenterOfMass(Vec3 l) { com_ = l; comSet_ = true; }
void RigidBody::resetCenterOfMass() { comSet_ = false; }
Vec3 RigidBody::worldCenterOfMass() const { return com_; }
Vec3 RigidBody::inertiaTensor() const { return inertia_; }
void RigidBody::setInertiaTensor(Vec3 i) { inertia_ = i; inertiaSet_ = true; }
void RigidBody::resetInertiaTensor() { inertiaSet_ = false; }
void RigidBody::addForce(Vec3, ForceMode) {}
void RigidBody::addRelativeForce(Vec3, ForceMode) {}
void RigidBody::addTorque(Vec3, ForceMode) {}
void RigidBody::addRelativeTorque(Vec3, ForceMode) {}
void RigidBody::addForceAtPosition(Vec3, Vec3, ForceMode) {}
Vec3 RigidBody::getPointVelocity(Vec3) const { return velocity_; }
void RigidBody::movePosition(Vec3) {}
void RigidBody::moveRotation(Quat) {}
void RigidBody::wakeUp() {}
void RigidBody::sleep() {}
bool RigidBody::isSleeping() const { return false; }
Vec3 RigidBody::position() const { return {}; }
Quat RigidBody::rotation() const { return {}; }
void RigidBody::dump(nlohmann::json&) const {}
void RigidBody::onEffectiveActiveChanged(bool) {}
void RigidBody::onRemoved() {}
}
