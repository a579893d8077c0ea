#include "scenes/chase_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"

namespace scenes {

using platform::Quat;
using platform::Vec3;
namespace mathf = platform::mathf;

namespace {
// Layers the ground probe ignores: the bicycle and rider, and "Ignore Raycast".
constexpr uint32_t kGroundMask =
    ~((1u << platform::layers::Bike) | (1u << platform::layers::IgnoreRaycast) | (1u << platform::layers::Ragdoll));
constexpr float kProbeHeight = 60;  // m above the camera the ground probe starts
}  // namespace

uint32_t viewLookThroughMask() { return kGroundMask; }

void ChaseCamera::targetPose(Vec3& position, Quat& rotation) const {
  position = target->position();
  rotation = target->rotation();
  if (auto* physics = engine().services().physics) physics->drawPose(*target, position, rotation);
}

void ChaseCamera::follow(float dt) {
  Vec3 p;
  Quat r;
  targetPose(p, r);
  // The heading on the ground: a bicycle tumbling end over end keeps the last one.
  Vec3 f = r * Vec3::forward();
  f.y = 0;
  const bool hasHeading = f.lengthSquared() > 0.04f;
  if (hasHeading) f = f.normalized();
  if (!placed_ || platform::distance(p, last_) > snapDistance) {
    if (hasHeading) heading_ = f;
    baseY_ = p.y;
    placed_ = true;
  } else if (dt > 0) {
    if (hasHeading) {
      const Vec3 h = heading_ + (f - heading_) * (1 - std::exp(-std::max(headingRate, 0.1f) * dt));
      if (h.lengthSquared() > 1e-6f) heading_ = h.normalized();
    }
    baseY_ += (p.y - baseY_) * (1 - std::exp(-std::max(heightRate, 0.1f) * dt));
  }
  last_ = p;
  const Vec3 ground{p.x, baseY_, p.z};
  eye_ = ground - heading_ * distance + Vec3{0, height, 0};
  aim_ = ground + heading_ * lookAhead + Vec3{0, lookHeight, 0};
}

float ChaseCamera::groundBelow(Vec3 p, bool& found) const {
  found = false;
  auto* physics = engine().services().physics;
  if (!physics) return 0;
  platform::RaycastHit hit;
  found = physics->raycast(p + Vec3{0, kProbeHeight, 0}, Vec3{0, -1, 0}, kProbeHeight * 2, hit, kGroundMask);
  return found ? hit.point.y : 0;
}

void ChaseCamera::snap() {
  if (!target) return;
  placed_ = false;
  follow(0);
  apply();
}

void ChaseCamera::start() { snap(); }

void ChaseCamera::lateUpdate() {
  if (!target) return;
  follow(time().deltaTime());
  apply();
}

float firstOccluder(const std::vector<ViewOccluder>& occluders, Vec3 from, Vec3 dir, float length) {
  float first = length;
  for (const ViewOccluder& o : occluders) {
    // The line against the upright cylinder: where it is within the radius seen from above ...
    const float fx = from.x - o.x, fz = from.z - o.z;
    const float a = dir.x * dir.x + dir.z * dir.z, b = fx * dir.x + fz * dir.z,
                c = fx * fx + fz * fz - o.radius * o.radius;
    float t0 = 0, t1 = first;
    if (a < 1e-8f) {
      if (c > 0) continue;
    } else {
      const float disc = b * b - a * c;
      if (disc <= 0) continue;
      const float root = std::sqrt(disc);
      t0 = std::max(t0, (-b - root) / a);
      t1 = std::min(t1, (-b + root) / a);
    }
    // ... and between its bottom and top.
    if (std::fabs(dir.y) < 1e-8f) {
      if (from.y <= o.bottom || from.y >= o.top) continue;
    } else {
      const float ta = (o.bottom - from.y) / dir.y, tb = (o.top - from.y) / dir.y;
      t0 = std::max(t0, std::min(ta, tb));
      t1 = std::min(t1, std::max(ta, tb));
    }
    if (t0 < t1) first = std::min(first, t0);
  }
  return first;
}

Vec3 clearView(const platform::PhysicsWorld* physics, const std::vector<ViewOccluder>& occluders, Vec3 from, Vec3 eye,
               uint32_t mask, float margin, float nearest) {
  Vec3 ray = eye - from;
  const float length = ray.length();
  if (length < 1e-3f) return eye;
  ray = ray / length;
  float reach = length;
  // A trunk, rock, post, gate or the ground between the rider and the view: stand in front of it.
  platform::RaycastHit hit;
  if (physics && physics->raycast(from, ray, length, hit, mask)) reach = hit.distance - std::max(0.0f, margin);
  // A crown: stand on the rider's side of it.
  const float crown = firstOccluder(occluders, from, ray, length);
  if (crown < length) reach = std::min(reach, crown - std::max(0.0f, margin));
  return from + ray * std::max(reach, nearest);
}

void ChaseCamera::keepClear(Vec3 from) {
  eye_ = clearView(engine().services().physics, occluders, from, eye_, kGroundMask, obstacleMargin);
}

void ChaseCamera::apply() {
  bool found = false;
  const float ground = groundBelow(eye_, found);
  if (found) eye_.y = std::max(eye_.y, ground + groundClearance);
  {
    Vec3 p;
    Quat r;
    targetPose(p, r);
    keepClear(p + Vec3{0, lookHeight + 0.4f, 0});
  }
  Vec3 look = aim_ - eye_;
  if (look.lengthSquared() < 1e-6f) look = heading_;
  const Quat rotation = Quat::lookRotation(look, Vec3::up());

  platform::Node& n = node();
  n.setPosition(eye_);
  n.setRotation(rotation);
  // Below an interpolated body the drawing moves the node by the body's offset between
  // its drawn and simulated poses: drawn = q (p - p0) + d0. Undo that, so the view is
  // drawn at eye_ looking along `rotation`.
  if (auto* physics = engine().services().physics) {
    Vec3 drawnAt;
    Quat drawnRot;
    physics->drawPose(n, drawnAt, drawnRot);
    if (!(drawnAt == eye_) || !(drawnRot == rotation)) {
      const Quat q = (drawnRot * rotation.inverse()).normalized();
      const Quat qi = q.inverse();
      n.setPosition(eye_ + qi * (eye_ - drawnAt));
      n.setRotation(qi * rotation);
    }
  }

  if (auto* cam = n.getComponent<platform::Camera>()) {
    float kmh = 0;
    if (auto* rb = target->getComponent<platform::RigidBody>()) kmh = rb->velocity().length() * 3.6f;
    cam->fieldOfView = mathf::clamp(baseFieldOfView + fieldOfViewPerKmh * std::min(kmh, 60.0f), 20, 120);
  }
}

}  // namespace scenes
