/*
 * Gives game code one interface to a body's motion, whether or not Bullet simulates it yet. While
 * a Bullet body exists, velocities and mass properties are read from the world's side; otherwise
 * the component's own fields answer. Continuous forces and torques add up in the component until
 * the next step uses them, while impulses and velocity changes act on the velocity at once.
 * Activation registers the component with the physics service, and deactivation, removal or
 * destruction takes it out.
 */
#include "platform/physics/rigid_body.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/wheel_collider.h"

namespace platform {

using physics_detail::toBt;
using physics_detail::toVec;

namespace {
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

RigidBody::~RigidBody() {
  if (world_) world_->remove(*this);
}

// A body is live once the world has built it (at the first step or ray cast after it
// registered); before that its state lives in the component.
#define LIVE (body_ && body_->body)

Vec3 RigidBody::velocity() const { return LIVE ? toVec(body_->body->getLinearVelocity()) : velocity_; }

void RigidBody::writeVelocity(Vec3 v) {
  velocity_ = v;
  if (LIVE) {
    body_->body->setLinearVelocity(toBt(v));
    // Bullet does not move a sleeping body, so a new speed has to wake it; writing zero leaves it
    // asleep.
    if (!(v == Vec3{})) body_->body->activate(true);
  }
}

void RigidBody::setVelocity(Vec3 v) {
  if (!finite(v)) return;
  writeVelocity(v);
  if (!LIVE) return;
  // The wheels roll at the new speed: spin = velocity along the wheel's heading (in the
  // ground's plane when it touches) / radius, rad/s.
  for (physics_detail::Shape* s : body_->wheels) {
    auto& w = static_cast<WheelCollider&>(*s->collider);
    Quat rot = w.node().rotation();
    Vec3 heading =
        rot * Quat::angleAxis(std::isfinite(w.steerAngle) ? w.steerAngle : 0.0f, Vec3::up()) * Vec3::forward();
    if (w.grounded_) {
      Vec3 n = w.hit_.normal;
      Vec3 along = heading - n * dot(heading, n);
      // When the heading runs almost straight into the ground's normal, nearly nothing is left in
      // the plane to normalise, and the unprojected heading stays.
      if (along.length() > 1e-4f) heading = along.normalized();
    }
    // At 10 m/s along the heading, a wheel of radius 0.5 gets 20 rad/s. The lower bound on the
    // radius prevents a division by zero.
    w.omega_ = dot(v, heading) / std::max(w.radius, 1e-3f);
  }
}

Vec3 RigidBody::angularVelocity() const { return LIVE ? toVec(body_->body->getAngularVelocity()) : angularVelocity_; }

void RigidBody::setAngularVelocity(Vec3 w) {
  if (!finite(w)) return;
  angularVelocity_ = w;
  if (LIVE) {
    body_->body->setAngularVelocity(toBt(w));
    if (!(w == Vec3{})) body_->body->activate(true);
  }
}

Vec3 RigidBody::centerOfMass() const {
  if (LIVE) return body_->com;
  // Before the body is built, an explicitly set centre wins; a registered body without one gets a
  // preview from the world, and an unregistered one returns the stored default.
  if (comSet_ || !world_) return com_;
  Vec3 com, inertia;
  world_->impl().previewMassProperties(*this, com, inertia);
  return com;
}

void RigidBody::setCenterOfMass(Vec3 local) {
  if (!finite(local)) return;
  com_ = local;
  comSet_ = true;
  if (LIVE) world_->impl().setCenterOfMass(*body_, local);
}

Vec3 RigidBody::worldCenterOfMass() const {
  if (LIVE) return toVec(body_->body->getCenterOfMassPosition());
  return node().position() + node().rotation() * centerOfMass();
}

Vec3 RigidBody::inertiaTensor() const {
  if (LIVE) return body_->inertia;
  if (inertiaSet_ || !world_) return inertia_;
  Vec3 com, inertia;
  world_->impl().previewMassProperties(*this, com, inertia);
  return inertia;
}

void RigidBody::setInertiaTensor(Vec3 principal) {
  // Zero or negative moments are refused because inertiaTimes divides by them.
  if (!finite(principal) || principal.x <= 0 || principal.y <= 0 || principal.z <= 0) return;
  inertia_ = principal;
  inertiaSet_ = true;
  if (LIVE) body_->inertia = principal;  // pushed into the simulation at the next step
}

namespace {
// World inertia tensor times a vector, and its inverse, with the principal moments in node axes.
Vec3 inertiaTimes(Quat rot, Vec3 moments, Vec3 v, bool inverse) {
  Vec3 l = rot.inverse() * v;
  l = inverse ? Vec3{l.x / moments.x, l.y / moments.y, l.z / moments.z} : scale(l, moments);
  return rot * l;
}
}  // namespace

void RigidBody::addForce(Vec3 f, ForceMode m) {
  if (!finite(f) || isKinematic) return;
  float ms = mass > 0 ? mass : 1e-3f;
  switch (m) {
    case ForceMode::Force:
      force_ += f;
      break;
    case ForceMode::Acceleration:
      // Multiplied by the mass here because the step divides by it again.
      force_ += f * ms;
      break;
    // Pushes leave the wheels' spin to the tyres.
    case ForceMode::Impulse:
      writeVelocity(velocity() + f / ms);
      break;
    case ForceMode::VelocityChange:
      writeVelocity(velocity() + f);
      break;
  }
  if (LIVE) body_->body->activate(true);
}

void RigidBody::addTorque(Vec3 t, ForceMode m) {
  if (!finite(t) || isKinematic) return;
  Quat rot = node().rotation();
  Vec3 moments = inertiaTensor();
  switch (m) {
    case ForceMode::Force:
      torque_ += t;
      break;
    case ForceMode::Acceleration:
      torque_ += inertiaTimes(rot, moments, t, false);
      break;
    case ForceMode::Impulse:
      setAngularVelocity(angularVelocity() + inertiaTimes(rot, moments, t, true));
      break;
    case ForceMode::VelocityChange:
      setAngularVelocity(angularVelocity() + t);
      break;
  }
  if (LIVE) body_->body->activate(true);
}

void RigidBody::addRelativeTorque(Vec3 localT, ForceMode m) { addTorque(node().rotation() * localT, m); }

void RigidBody::addForceAtPosition(Vec3 f, Vec3 worldPoint, ForceMode m) {
  // Both inputs are checked up front, so a bad point cannot leave the push applied without its
  // torque.
  if (!finite(f) || !finite(worldPoint)) return;
  addForce(f, m);
  // The lever arm starts at the centre of mass: a force (0, 10, 0) applied 2 m along x from it
  // adds a torque (0, 0, 20).
  addTorque(cross(worldPoint - worldCenterOfMass(), f), m);
}

// Only records the target, which the next sync uses up; of several calls before that, the last one
// counts.
void RigidBody::movePosition(Vec3 p) {
  if (!finite(p)) return;
  movePos_ = p;
  hasMove_ = true;
}

void RigidBody::moveRotation(Quat q) {
  moveRot_ = q.normalized();
  hasMoveRotation_ = true;
}

void RigidBody::sleep() {
  // A body barred from deactivation is left as it is, velocities included.
  if (LIVE && body_->body->getActivationState() != DISABLE_DEACTIVATION) {
    body_->body->setLinearVelocity(btVector3(0, 0, 0));
    body_->body->setAngularVelocity(btVector3(0, 0, 0));
    body_->body->setActivationState(ISLAND_SLEEPING);
  }
}

bool RigidBody::isSleeping() const { return LIVE && !body_->body->isActive(); }

Vec3 RigidBody::position() const { return node().position(); }
Quat RigidBody::rotation() const { return node().rotation(); }

void RigidBody::dump(nlohmann::json& out) const {
  Vec3 v = velocity();
  out["mass"] = mass;
  out["isKinematic"] = isKinematic;
  out["velocity"] = {v.x, v.y, v.z};
  Vec3 c = centerOfMass();
  out["centerOfMass"] = {c.x, c.y, c.z};
  out["sleeping"] = isSleeping();
}

void RigidBody::onEffectiveActiveChanged(bool active) {
  if (active) {
    if (PhysicsWorld* w = node().engine().services().physics) w->add(*this);
  } else if (world_) {
    // Leaves through world_ and not the current service, so it is the world it joined that lets it
    // go.
    world_->remove(*this);
  }
}

void RigidBody::onRemoved() {
  if (world_) world_->remove(*this);
}

#undef LIVE

}  // namespace platform
