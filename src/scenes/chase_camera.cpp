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

bool ChaseCamera::inOccluder(Vec3 p) const {
  for (const ViewOccluder& o : occluders) {
    const float dx = p.x - o.x, dz = p.z - o.z;
    if (dx * dx + dz * dz < o.radius * o.radius && p.y > o.bottom && p.y < o.top) return true;
  }
  return false;
}

void ChaseCamera::keepClear(Vec3 from) {
  auto* physics = engine().services().physics;
  Vec3 ray = eye_ - from;
  const float length = ray.length();
  if (length < 1e-3f) return;
  ray = ray / length;
  float reach = length;
  // A trunk, rock, post, gate or the ground between the rider and the view: stand in front of it.
  platform::RaycastHit hit;
  if (physics && physics->raycast(from, ray, length, hit, kGroundMask))
    reach = std::max(0.5f, hit.distance - std::max(0.0f, obstacleMargin));
  // A crown: step in until the view is out of it (a tenth of the way at a time).
  if (!occluders.empty()) {
    const float step = std::max(0.1f, reach * 0.1f);
    while (reach > 0.5f && inOccluder(from + ray * reach)) reach -= step;
  }
  eye_ = from + ray * std::max(reach, 0.5f);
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
