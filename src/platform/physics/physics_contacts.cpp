// Contacts and triggers: after each step, the pairs that began, stayed and ended touching or
// overlapping, told to the behaviours of both sides.

#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine_internals.h"
#include "platform/core/node.h"
#include "platform/physics/bullet_world.h"

namespace platform {
namespace physics_detail {

namespace {

// Turns the contact manifolds left by a simulation step into enter callbacks. A first pass
// collects the pairs that now touch or overlap and records an event for those absent from the sets
// kept by the previous call; the sets are then replaced, and only after that do callbacks run.
// Events carry ids instead of pointers, so colliders are looked up in liveShapes at dispatch time.
// The mapping from a Bullet object and child index to a collider is also used by the ray casts.
constexpr float kTouchDistance = 0.01f;  // m: a manifold point closer than this is a touch

}  // namespace

// An object owned by a shape ignores childIndex. For a body it indexes solids, which therefore has
// to follow the order of the compound's children; an index out of range, such as -1, falls back to
// the first solid. Null means no owner or no solids.
Collider* WorldImpl::colliderOf(const btCollisionObject* o, int childIndex) const {
  const Owner* ow = ownerOf(o);
  if (!ow) return nullptr;
  if (ow->shape) return ow->shape->collider;
  if (ow->body) {
    const auto& solids = ow->body->solids;
    if (childIndex >= 0 && childIndex < int(solids.size())) return solids[size_t(childIndex)]->collider;
    return solids.empty() ? nullptr : solids.front()->collider;
  }
  return nullptr;
}

namespace {
struct TriggerEvent {
  uint64_t trigger, other;  // shape ids
};
struct CollisionEvent {
  uint64_t bodyA, bodyB;    // body ids (0: static side)
  uint64_t shapeA, shapeB;  // collider ids
  Vec3 velA, velB;
  std::vector<ContactPoint> contacts;  // normals towards A
};
// Collisions are reported to the rigid body's node when there is one, so a child collider's hit
// reaches the body, not the child.
Node* dispatchNodeOf(Collider& c) {
  RigidBody* rb = c.attachedRigidbody();
  return rb ? &rb->node() : &c.node();
}
}  // namespace

void WorldImpl::dispatchContacts() {
  std::set<std::pair<uint64_t, uint64_t>> nowTouching, nowOverlapping;
  std::vector<TriggerEvent> triggerEvents;
  std::vector<CollisionEvent> collisionEvents;
  int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    int np = m->getNumContacts();
    if (np == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const Owner* w0 = ownerOf(o0);
    const Owner* w1 = ownerOf(o1);
    if (!w0 || !w1) continue;
    bool t0 = w0->shape && w0->shape->trigger, t1 = w1->shape && w1->shape->trigger;
    // Two triggers never report each other.
    if (t0 && t1) continue;
    if (t0 || t1) {
      const Owner* trig = t0 ? w0 : w1;
      for (int k = 0; k < np; ++k) {
        const btManifoldPoint& p = m->getContactPoint(k);
        if (p.getDistance() > kTouchDistance) continue;
        // m_index0 belongs to body 0 and m_index1 to body 1, so the index is taken from the side
        // that is not the trigger.
        Collider* other = colliderOf(t0 ? o1 : o0, t0 ? p.m_index1 : p.m_index0);
        if (!other || !other->shape_) continue;
        auto key = std::make_pair(trig->shape->id, other->shape_->id);
        // The insert comes first so that a continuing overlap stays in the new set; otherwise it
        // would count as new again on the next step.
        if (nowOverlapping.insert(key).second && !overlapping.count(key))
          triggerEvents.push_back({key.first, key.second});
      }
      continue;
    }
    if (!w0->body && !w1->body) continue;
    std::vector<ContactPoint> contacts;
    int childA = -1, childB = -1;
    for (int k = 0; k < np; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      if (p.getDistance() > kTouchDistance) continue;
      // The first close point decides which child colliders the event names.
      if (childA < 0) childA = p.m_index0, childB = p.m_index1;
      contacts.push_back(
          {toVec((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f), toVec(p.m_normalWorldOnB)});
    }
    if (contacts.empty()) continue;
    // Ordering the ids makes the key independent of Bullet's body order: 7 and 3 give (3, 7)
    // either way round. A pair with several manifolds yields one event, with the contacts of the
    // first that has a close point.
    auto key = std::minmax(w0->id, w1->id);
    if (!nowTouching.insert(key).second || touching.count(key)) continue;
    Collider* ca = colliderOf(o0, childA);
    Collider* cb = colliderOf(o1, childB);
    if (!ca || !cb || !ca->shape_ || !cb->shape_) continue;
    CollisionEvent e;
    e.bodyA = w0->body ? w0->body->id : 0;
    e.bodyB = w1->body ? w1->body->id : 0;
    e.shapeA = ca->shape_->id;
    e.shapeB = cb->shape_->id;
    e.velA = w0->body ? w0->body->preStepVelocity : Vec3{};
    e.velB = w1->body ? w1->body->preStepVelocity : Vec3{};
    e.contacts = std::move(contacts);
    collisionEvents.push_back(std::move(e));
  }
  // Replaced before any callback runs, because removing a collider inside a callback erases its
  // pairs from these members.
  touching = std::move(nowTouching);
  overlapping = std::move(nowOverlapping);

  // Callbacks may deactivate what they touch: every event looks its colliders up again.
  auto shapeById = [&](uint64_t id) -> Collider* {
    auto it = liveShapes.find(id);
    return it == liveShapes.end() ? nullptr : it->second->collider;
  };
  for (const TriggerEvent& e : triggerEvents) {
    Collider* trig = shapeById(e.trigger);
    Collider* other = shapeById(e.other);
    if (!trig || !other) continue;
    Engine& eng = trig->node().engine();
    EngineInternals::dispatchTriggerEnter(eng, trig->node(), *other);
    // The first callback may have removed either collider, so both ids are resolved again.
    if ((trig = shapeById(e.trigger)) == nullptr || (other = shapeById(e.other)) == nullptr) continue;
    Node* on = &other->node();
    EngineInternals::dispatchTriggerEnter(eng, *on, *trig);
    Node* bodyNode = dispatchNodeOf(*other);
    if (bodyNode != on && (trig = shapeById(e.trigger)) && (other = shapeById(e.other)))
      EngineInternals::dispatchTriggerEnter(eng, *bodyNode, *trig);
  }
  for (CollisionEvent& e : collisionEvents) {
    for (int side = 0; side < 2; ++side) {
      Collider* self = shapeById(side == 0 ? e.shapeA : e.shapeB);
      Collider* other = shapeById(side == 0 ? e.shapeB : e.shapeA);
      if (!self || !other) break;
      Collision c;
      c.collider = other;
      c.rigidbody = other->attachedRigidbody();
      // Velocity of the receiving side relative to the other: if A moves at 3 along x against a
      // static B, A is told 3 and B is told -3.
      c.relativeVelocity = side == 0 ? e.velA - e.velB : e.velB - e.velA;
      c.contacts = e.contacts;
      // Stored normals point towards A, so B gets them reversed.
      if (side == 1)
        for (auto& p : c.contacts) p.normal = -p.normal;
      Node* target = dispatchNodeOf(*self);
      EngineInternals::dispatchCollisionEnter(target->engine(), *target, c);
    }
  }
}

}  // namespace physics_detail
}  // namespace platform
