#include "platform/physics/collider.h"
namespace platform {
Collider::~Collider() = default;
RigidBody* Collider::attachedRigidbody() const { return nullptr; }
Bounds Collider::bounds() const { return {}; }
void Collider::refresh() {}
void Collider::onEffectiveActiveChanged(bool) {}
void Collider::onRemoved() {}
}
