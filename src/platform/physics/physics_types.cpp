/*
 * Resolves a ray hit or a contact to its body and node: a hit without a collider gives null, a
 * collision needs one of both.
 */
#include "platform/physics/physics_types.h"

#include "platform/core/node.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace platform {

RigidBody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Node* RaycastHit::node() const { return collider ? &collider->node() : nullptr; }
Node& Collision::node() const { return rigidbody ? rigidbody->node() : collider->node(); }

}  // namespace platform
