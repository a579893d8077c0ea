/*
 * Ties a collider's registration to its component life: activation adds it to the physics world,
 * while deactivation, removal and destruction take it out through world_. Queries read the shape
 * the world has built, and refresh() only sets flags for a later rebuild.
 */
#include "platform/physics/collider.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/physics/bullet_world.h"

namespace platform {

Collider::~Collider() {
  if (world_) world_->remove(*this);
}

RigidBody* Collider::attachedRigidbody() const {
  if (shape_ && shape_->placed) return shape_->body ? shape_->body->rb : nullptr;
  // Not built yet: the nearest active body up the tree.
  for (const Node* n = &node(); n; n = n->parent())
    for (RigidBody* rb : n->getComponents<RigidBody>())
      if (rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

Bounds Collider::bounds() const {
  if (!shape_ || !shape_->shape) return {};
  btTransform t;
  if (shape_->object) {
    t = shape_->object->getWorldTransform();
  } else if (shape_->body && shape_->body->body) {
    // A solid sits in its body's compound without an object of its own, so its pose comes from the
    // body's node frame, in which local is stored.
    t = physics_detail::WorldImpl::nodeTransform(*shape_->body) * shape_->local;
  } else {
    return {};
  }
  btVector3 mn, mx;
  shape_->shape->getAabb(t, mn, mx);
  return {physics_detail::toVec(mn), physics_detail::toVec(mx)};
}

void Collider::refresh() {
  if (!world_ || !shape_) return;
  // Re-place from scratch at the next step: geometry and the pose in the body.
  shape_->placed = false;
  // A solid is also a child of the compound, so its body must be rebuilt too.
  if (shape_->body) shape_->body->shapesDirty = true;
  world_->impl().dirty = true;
}

void Collider::onEffectiveActiveChanged(bool active) {
  if (active) {
    if (PhysicsWorld* w = node().engine().services().physics) w->add(*this);
  } else if (world_) {
    world_->remove(*this);
  }
}

void Collider::onRemoved() {
  if (world_) world_->remove(*this);
}

}  // namespace platform
