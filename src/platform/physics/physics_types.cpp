#include "platform/physics/physics_types.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/core/node.h"

namespace platform {
float WheelFrictionCurve::evaluate(float slip) const { (void)slip; return 0; }
RigidBody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Node* RaycastHit::node() const { return collider ? &collider->node() : nullptr; }
Node& Collision::node() const { return rigidbody ? rigidbody->node() : collider->node(); }
}
