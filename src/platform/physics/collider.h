#pragma once
// Collision shapes on nodes. A collider belongs to the body of its node or of the nearest
// ancestor with one; without a body it is static. Shape fields are read when the world
// (re)builds the shape: at the first step after the collider becomes active, or after
// refresh(). Layer and tag are the node's.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/heightfield.h"
#include "platform/core/math.h"
#include "platform/physics/physics_types.h"

namespace platform {

class PhysicsWorld;
class RigidBody;
namespace physics_detail {
struct Shape;
struct WorldImpl;
}  // namespace physics_detail

class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger = false;  // reports entries (onTriggerEnter) instead of colliding
  Vec3 center{};           // m, shape centre in the node's frame
  PhysicMaterial material;

  // The body this collider belongs to (nullptr: static).
  RigidBody* attachedRigidbody() const;
  // World bounds of the shape as last built (empty box before).
  Bounds bounds() const;
  // Rebuilds the shape from its fields at the next step.
  void refresh();

  void onEffectiveActiveChanged(bool active) override;
  void onRemoved() override;

 protected:
  Collider() = default;

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::WorldImpl;
  PhysicsWorld* world_ = nullptr;
  physics_detail::Shape* shape_ = nullptr;  // owned by the world while registered
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};  // m, full edge lengths in the node's frame (scaled by the node's scale)
  const char* typeName() const override { return "BoxCollider"; }
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // m, > 0 (scaled by the largest axis of the node's scale)
  const char* typeName() const override { return "SphereCollider"; }
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;  // m, > 0
  float height = 2;     // m, end to end including the caps (>= 2 radius)
  int direction = 1;    // axis of the capsule: 0 x, 1 y, 2 z
  const char* typeName() const override { return "CapsuleCollider"; }
};

// A triangle mesh in the node's frame. Static (or on a kinematic body) it collides as the
// mesh; on a dynamic body the convex hull of its vertices is used.
class MeshCollider : public Collider {
 public:
  std::vector<Vec3> vertices;     // m, node frame
  std::vector<uint32_t> indices;  // three per triangle; out-of-range triangles are skipped
  const char* typeName() const override { return "MeshCollider"; }
};

// A terrain: the heightfield is in world space; the node's transform is ignored.
class TerrainCollider : public Collider {
 public:
  std::shared_ptr<const Heightfield> heightfield;
  const char* typeName() const override { return "TerrainCollider"; }
};

}  // namespace platform
