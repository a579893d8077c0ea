#pragma once
// The Bullet side of the physics layer. Internal to src/platform/physics: nothing outside
// this folder includes it, so no Bullet type reaches the rest of the code.

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/physics/physics.h"

namespace platform::physics_detail {

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

struct Body;
struct Shape;

// What a Bullet collision object stands for (its user pointer).
struct Owner {
  Body* body = nullptr;    // a body's compound object
  Shape* shape = nullptr;  // a static collider's or a trigger's own object
  uint64_t id = 0;
  Node* node = nullptr;  // whose layer filters the object
};

inline const Owner* ownerOf(const btCollisionObject* o) { return static_cast<const Owner*>(o->getUserPointer()); }

// The layer (0..31) that filters an object, from its node.
inline int layerOf(const Owner* o) { return o && o->node ? std::clamp(o->node->layer, 0, 31) : 0; }

// One registered collider (wheels included; they have no Bullet shape).
struct Shape {
  Collider* collider = nullptr;
  uint64_t id = 0;
  bool wheel = false, trigger = false;
  bool placed = false;   // attached and, when static or trigger, in the world
  Body* body = nullptr;  // attached body, nullptr: static
  std::unique_ptr<btCollisionShape> shape;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshData;
  std::shared_ptr<const Heightfield> heightfield;
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
  Owner owner;
  btTransform local;               // shape pose in the body node's frame (unscaled), or in the world when static
  float volume = 0;                // m^3, for the mass split
  btVector3 unitInertia{0, 0, 0};  // kg m^2 per kg about the shape centre, shape axes
  Vec3 staticPos{};                // node pose when the static object was placed
  Quat staticRot{};
  uint64_t staticStamp = 0;  // the node's worldPoseStamp then: unchanged means not moved
};

struct Body {
  RigidBody* rb = nullptr;
  uint64_t id = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCollisionShape> compound;  // btCompoundShape, or btEmptyShape without solids
  std::vector<Shape*> solids, triggers, wheels;
  Owner owner;
  bool shapesDirty = true;
  Vec3 com{};             // m, node frame
  Vec3 inertia{1, 1, 1};  // kg m^2
  Vec3 autoCom{};
  Vec3 autoInertia{1, 1, 1};
  // Field values last pushed into Bullet.
  float mass = -1;
  Vec3 appliedInertia{-1, -1, -1};
  bool kinematic = false;
  uint32_t constraints = 0;
  bool useGravity = true;
  // Node pose after the last write-back, and after the one before (for interpolation).
  Vec3 nodePos{}, prevPos{};
  Quat nodeRot{}, prevRot{};
  Vec3 preStepVelocity{};
  int groundedWheels = 0;
};

struct Joint {
  ConfigurableJoint* cj = nullptr;
  uint64_t id = 0;
  std::unique_ptr<btGeneric6DofSpring2Constraint> c;
  Body* a = nullptr;
  Body* b = nullptr;
  btTransform frameA, frameB;  // node frames (not centre-of-mass frames)
  std::vector<float> applied;  // parameters last pushed into the constraint
};

// Bullet's world with the engine's drag and angular velocity limit (physics_world.cpp).
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void integrateTransforms(btScalar dt) override;
};

struct WorldImpl {
  explicit WorldImpl(PhysicsWorld& api);
  ~WorldImpl();

  PhysicsWorld& api;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btOverlapFilterCallback> filter;
  std::unique_ptr<DynamicsWorld> world;

  std::vector<std::unique_ptr<Body>> bodies;  // registration order
  std::vector<std::unique_ptr<Shape>> shapes;
  std::vector<std::unique_ptr<Joint>> joints;
  std::unordered_map<uint64_t, Shape*> liveShapes;
  std::unordered_map<uint64_t, Body*> liveBodies;
  std::unordered_map<const Node*, Body*> bodyByNode;
  uint64_t nextId = 1;
  bool dirty = false;
  Engine* engine = nullptr;
  float lastDt = 0.02f;
  float stepClock = 0;
  uint32_t ignoreMatrix[32] = {};
  // Geometry replaced during a flush stays alive until the flush ends (compounds may still point at it).
  std::vector<std::unique_ptr<btCollisionShape>> graveyard;
  std::vector<std::unique_ptr<btTriangleIndexVertexArray>> meshGraveyard;
  std::set<std::pair<uint64_t, uint64_t>> touching, overlapping;

  // Structure.
  void flush();
  void placeShape(Shape& s);
  void buildShapeGeometry(Shape& s, bool dynamicBody);
  void rebuildBody(Body& b);
  void computeMassProperties(Body& b);
  // Mass properties from the colliders in the body's tree as they are now, for reads before
  // the body is built (a behaviour's creation runs before its children's colliders wake).
  void previewMassProperties(const RigidBody& rb, Vec3& com, Vec3& inertia);
  void applyBodyFields(Body& b, bool force);
  void addBodyToWorld(Body& b);
  void removeJointConstraint(Joint& j);
  void buildJoint(Joint& j);
  void updateJoint(Joint& j);
  void refreshJointFrames(Body& b);
  Body* findBody(const Node& n) const;

  // Step.
  void sync();
  void step(float dt);
  void updateWheels(Body& b, float dt);
  void writeBack();
  void dispatchContacts();

  // Body frame helpers: node pose from the centre-of-mass transform and back.
  static btTransform nodeTransform(const Body& b);
  static btTransform comTransform(const Body& b, Vec3 nodePos, Quat nodeRot);
  void setCenterOfMass(Body& b, Vec3 com);
  void teleport(Body& b, Vec3 pos, Quat rot);

  // Ray casts.
  bool rayClosest(const btVector3& from, const btVector3& to, uint32_t layerMask, bool hitTriggers,
                  const btCollisionObject* ignore, RaycastHit& hit, float length) const;
  Collider* colliderOf(const btCollisionObject* o, int childIndex) const;
};

}  // namespace platform::physics_detail
