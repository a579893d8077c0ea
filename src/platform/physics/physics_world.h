#pragma once
// The physics service: one per application, reached by behaviours through physics(). The
// application creates it, sets engine.services().physics and adds it as a subsystem; bodies,
// colliders, wheels and joints of every scene register with it when they become active and
// leave it when deactivated or removed.
//
// One physics step (fixedStep, called by the engine after the behaviours' fixedUpdate):
//   1. syncTransforms: build pending shapes, bodies and joints; read changed body fields;
//      teleport bodies whose node was moved by code since the last write-back
//   2. wheels: suspension ray, spring, tyre and spin (sub-stepped), forces onto the bodies
//   3. the simulation (single-threaded Bullet, one step of dt)
//   4. drag, angular velocity limit, write-back of the body poses into their nodes
//   5. trigger and collision entries, dispatched through the engine
//
// Interpolation: a node always carries its simulated pose, so fixed-step code reads the
// simulation. A renderer asks drawPose()/drawTransform() for what to draw: for a body with
// `interpolate` set (and everything below its node) that is the pose between the previous
// and the last step at the fraction of the step that the game clock has passed since.
//
// Determinism: bodies are kept in registration order (scene order), no wall clock, one
// thread; the same inputs give bit-identical results within a binary.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/physics/physics_types.h"

namespace platform {

class RigidBody;
class Collider;
class WheelCollider;
class ConfigurableJoint;
namespace physics_detail {
struct WorldImpl;
}

class PhysicsWorld : public Subsystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Vec3 gravity{0, -9.81f, 0};  // m/s^2
  int solverIterations = 10;   // constraint solver iterations per step, 1..100
  int wheelSubsteps = 4;       // tyre and spin sub-steps per physics step, 1..64

  // Closest hit along the ray (direction need not be unit; maxDistance in m, infinity allowed).
  // Colliders whose node layer is not in layerMask are passed through; triggers too unless
  // hitTriggers. False (hit untouched) when nothing is hit.
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, uint32_t layerMask = 0xffffffffu,
               bool hitTriggers = false) const;
  bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = 1e30f,
               uint32_t layerMask = 0xffffffffu) const {
    return raycast(origin, direction, maxDistance, hit, layerMask, false);
  }
  // Every hit along the ray, nearest first.
  std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance = 1e30f,
                                     uint32_t layerMask = 0xffffffffu, bool hitTriggers = false) const;

  // Layer pairs that do not collide (layers 0..31; out-of-range layers are ignored).
  void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool getIgnoreLayerCollision(int layerA, int layerB) const;

  void fixedStep(float dt) override;
  // Builds what is pending and pushes nodes moved by code into their bodies now.
  void syncTransforms();

  // Draw pose of a node: interpolated for nodes at or below a body with `interpolate`,
  // the node's own world pose otherwise.
  void drawPose(const Node& node, Vec3& position, Quat& rotation) const;
  Mat4 drawTransform(const Node& node) const;
  // Fraction 0..1 of a step that the game clock has passed since the last step.
  float interpolationFraction() const;

  // Counts, for tests and diagnostics.
  size_t bodyCount() const;

  // Registration, called by the components.
  void add(RigidBody& b);
  void remove(RigidBody& b);
  void add(Collider& c);
  void remove(Collider& c);
  void add(ConfigurableJoint& j);
  void remove(ConfigurableJoint& j);
  // Used by the components to reach the simulation.
  physics_detail::WorldImpl& impl() const { return *impl_; }

 private:
  std::unique_ptr<physics_detail::WorldImpl> impl_;
};

}  // namespace platform
