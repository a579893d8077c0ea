#include "platform/physics/physics_world.h"
#include <btBulletDynamicsCommon.h>
namespace platform {
namespace physics_detail { struct WorldImpl {}; }
PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<physics_detail::WorldImpl>()) {}
PhysicsWorld::~PhysicsWorld() = default;
bool PhysicsWorld::raycast(Vec3, Vec3, float, RaycastHit&, uint32_t, bool) const { return false; }
std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec3, Vec3, float, uint32_t, bool) const { return {}; }
void PhysicsWorld::ignoreLayerCollision(int, int, bool) {}
bool PhysicsWorld::getIgnoreLayerCollision(int, int) const { return false; }
void PhysicsWorld::fixedStep(float) {}
void PhysicsWorld::syncTransforms() {}
void PhysicsWorld::drawPose(const Node& n, Vec3& p, Quat& r) const { p = n.position(); r = n.rotation(); }
Mat4 PhysicsWorld::drawTransform(const Node& n) const { return n.localToWorld(); }
float PhysicsWorld::interpolationFraction() const { return 0; }
size_t PhysicsWorld::bodyCount() const { return 0; }
size_t PhysicsWorld::colliderCount() const { return 0; }
uint64_t PhysicsWorld::stepCount() const { return 0; }
void PhysicsWorld::add(RigidBody&) {}
void PhysicsWorld::remove(RigidBody&) {}
void PhysicsWorld::add(Collider&) {}
void PhysicsWorld::remove(Collider&) {}
void PhysicsWorld::add(ConfigurableJoint&) {}
void PhysicsWorld::remove(ConfigurableJoint&) {}
}
