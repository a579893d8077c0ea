// Ray casts: the nearest hit or every hit along a ray, filtered by layer mask, triggers and
// an ignored object.

#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/physics/bullet_world.h"

namespace platform {
namespace physics_detail {

namespace {

// Answers ray queries against the Bullet world, for the nearest hit or for every hit. Both public
// calls validate and normalise their input, flush the world, and run Bullet's rayTest with a
// callback that holds a shared filter. The filter works in two stages: whole objects are rejected
// before their geometry is tested, while the layer of a body's collider is checked when that
// collider is hit. Bullet reports hits as fractions of the segment, which are scaled back to
// distances.
constexpr float kMaxRay = 1e5f;  // m: longest ray handed to Bullet ("infinite" rays are cut here)

}  // namespace

namespace {
struct RayFilter {
  uint32_t layerMask;
  bool hitTriggers;
  const btCollisionObject* ignore;
  const WorldImpl* impl;
  bool objectOk(const btCollisionObject* o) const {
    if (o == ignore) return false;
    const Owner* w = ownerOf(o);
    if (!w) return false;
    // A static collider or trigger is a single collider, so its layer and trigger flag settle the
    // matter before any geometry is tested.
    if (w->shape) {
      if (w->shape->trigger && !hitTriggers) return false;
      return layerMask & (1u << layerOf(w));
    }
    return true;  // bodies: per child below
  }
  Collider* childOk(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) const {
    const Owner* w = ownerOf(o);
    // For a compound, Bullet puts the child index in m_triangleIndex; for a static mesh the same
    // field is a triangle number. Only a body's value is therefore passed on as a child.
    int child = info ? info->m_triangleIndex : -1;
    Collider* c = impl->colliderOf(o, w && w->body ? child : -1);
    if (!c) return nullptr;
    // The clamp keeps the shift within the 32 bits of the mask; layer 3 tests bit value 8.
    if (!(layerMask & (1u << std::clamp(c->node().layer, 0, 31)))) return nullptr;
    return c;
  }
};

struct ClosestRay : btCollisionWorld::RayResultCallback {
  RayFilter f;
  btVector3 from, to;
  btVector3 point, normal;
  Collider* collider = nullptr;
  ClosestRay(RayFilter filter, btVector3 a, btVector3 b) : f(filter), from(a), to(b) {
    // Makes Bullet use its GJK convex cast for rays against convex shapes in place of the default
    // sub-simplex one.
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  // Replaces Bullet's own group and mask test, so the collision masks given to objects have no
  // effect on rays.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return f.objectOk(static_cast<btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = f.childOk(r.m_collisionObject, r.m_localShapeInfo);
    // Returning the unchanged fraction drops this hit without shortening the ray, so colliders
    // behind it can still be found.
    if (!c) return m_closestHitFraction;
    // Shortens the ray to this hit, so later results can only be nearer. On a ray from z = 0 to z
    // = 10, a fraction of 0.3 puts the point at z = 3.
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    collider = c;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    point = from.lerp(to, r.m_hitFraction);
    return r.m_hitFraction;
  }
};

struct AllRay : btCollisionWorld::RayResultCallback {
  RayFilter f;
  btVector3 from, to;
  std::vector<std::pair<float, RaycastHit>> hits;
  AllRay(RayFilter filter, btVector3 a, btVector3 b) : f(filter), from(a), to(b) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return f.objectOk(static_cast<btCollisionObject*>(proxy->m_clientObject));
  }
  // m_closestHitFraction is never lowered, so objects behind a hit are still tested. One collider
  // can appear several times, for example a mesh whose triangles the ray crosses twice.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = f.childOk(r.m_collisionObject, r.m_localShapeInfo);
    if (!c) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    btVector3 nrm = normalInWorldSpace ? r.m_hitNormalLocal
                                       : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit h;
    h.point = toVec(from.lerp(to, r.m_hitFraction));
    h.normal = toVec(nrm.normalized());
    h.distance = r.m_hitFraction * (to - from).length();
    h.collider = c;
    hits.emplace_back(r.m_hitFraction, h);
    return m_closestHitFraction;  // keep going: every hit
  }
};
}  // namespace

// length must be the distance between from and to, since the hit fraction is multiplied by it. On
// a miss, hit is left untouched.
bool WorldImpl::rayClosest(const btVector3& from, const btVector3& to, uint32_t layerMask, bool hitTriggers,
                           const btCollisionObject* ignore, RaycastHit& hit, float length) const {
  ClosestRay cb(RayFilter{layerMask, hitTriggers, ignore, this}, from, to);
  world->rayTest(from, to, cb);
  if (!cb.collider) return false;
  hit.point = toVec(cb.point);
  hit.normal = toVec(cb.normal.normalized());
  hit.distance = cb.m_closestHitFraction * length;
  hit.collider = cb.collider;
  return true;
}

}  // namespace physics_detail

using physics_detail::toBt;
using physics_detail::toVec;

namespace {
bool rayInput(Vec3 origin, Vec3 direction, float maxDistance, Vec3& dir, float& len) {
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return false;
  float l = direction.length();
  // The comparisons are negated so that NaN fails them too. An infinite maxDistance passes and is
  // cut to kMaxRay below.
  if (!(l > 1e-12f) || !std::isfinite(l) || !(maxDistance > 0)) return false;
  dir = direction / l;
  len = std::min(maxDistance, physics_detail::kMaxRay);
  return true;
}
}  // namespace

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, uint32_t layerMask,
                           bool hitTriggers) const {
  Vec3 dir;
  float len;
  if (!rayInput(origin, direction, maxDistance, dir, len)) return false;
  impl_->flush();
  return impl_->rayClosest(toBt(origin), toBt(origin + dir * len), layerMask, hitTriggers, nullptr, hit, len);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                                 bool hitTriggers) const {
  Vec3 dir;
  float len;
  if (!rayInput(origin, direction, maxDistance, dir, len)) return {};
  impl_->flush();
  physics_detail::AllRay cb(physics_detail::RayFilter{layerMask, hitTriggers, nullptr, impl_.get()}, toBt(origin),
                            toBt(origin + dir * len));
  impl_->world->rayTest(cb.from, cb.to, cb);
  // Bullet reports hits in no distance order. Sorting by fraction puts the nearest first, and
  // equal fractions keep the order in which they were reported.
  std::stable_sort(cb.hits.begin(), cb.hits.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<RaycastHit> out;
  for (auto& h : cb.hits) out.push_back(h.second);
  return out;
}

}  // namespace platform
