#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/physics/bullet_world.h"

namespace platform {
namespace physics_detail {

namespace {

constexpr float kMaxRay = 1e5f;          // m: longest ray handed to Bullet ("infinite" rays are cut here)
constexpr float kTouchDistance = 0.01f;  // m: a manifold point closer than this is a touch

// Two touching colliders use the average of their materials, as the usual engine does.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return 0.5f * (a->getFriction() + b->getFriction());
}
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return 0.5f * (a->getRestitution() + b->getRestitution());
}

const Owner* ownerOf(const btCollisionObject* o) { return static_cast<const Owner*>(o->getUserPointer()); }

int layerOf(const Owner* o) { return o && o->node ? std::clamp(o->node->layer, 0, 31) : 0; }

// Broadphase filter: the usual group/mask test, the layer matrix, and no pairs within a body
// (its own triggers).
struct Filter : btOverlapFilterCallback {
  const uint32_t* matrix;
  explicit Filter(const uint32_t* m) : matrix(m) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    const Owner* a = ownerOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const Owner* b = ownerOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return true;
    Body* ba = a->body ? a->body : (a->shape ? a->shape->body : nullptr);
    Body* bb = b->body ? b->body : (b->shape ? b->shape->body : nullptr);
    if (ba && ba == bb) return false;
    return !(matrix[layerOf(a)] & (1u << layerOf(b)));
  }
};

}  // namespace

// Drag and the angular velocity limit act after the solver and before the positions move,
// so the positions integrate the damped velocity: v *= 1 / (1 + drag dt).
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void integrateTransforms(btScalar dt) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* rb = m_nonStaticRigidBodies[i];
      const Owner* o = ownerOf(rb);
      if (!o || !o->body || rb->isStaticOrKinematicObject()) continue;
      const RigidBody& c = *o->body->rb;
      float d = std::max(0.0f, c.drag), ad = std::max(0.0f, c.angularDrag);
      btVector3 v = rb->getLinearVelocity() * (1.0f / (1.0f + d * dt));
      btVector3 w = rb->getAngularVelocity() * (1.0f / (1.0f + ad * dt));
      float maxW = c.maxAngularVelocity > 0 ? c.maxAngularVelocity : 0.0f;
      float wl = w.length();
      if (wl > maxW) w *= maxW / wl;
      rb->setLinearVelocity(v);
      rb->setAngularVelocity(w);
    }
    btDiscreteDynamicsWorld::integrateTransforms(dt);
  }
};

WorldImpl::WorldImpl(PhysicsWorld& a) : api(a) {
  gCalculateCombinedFrictionCallback = &averageFriction;
  gCalculateCombinedRestitutionCallback = &averageRestitution;
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  filter = std::make_unique<Filter>(ignoreMatrix);
  world->getPairCache()->setOverlapFilterCallback(filter.get());
  world->setGravity(btVector3(0, 0, 0));  // each body carries its own (useGravity)
  world->getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
  // Static objects keep their bounds until they are moved (updateSingleAabb then).
  world->setForceUpdateAllAabbs(false);
}

WorldImpl::~WorldImpl() {
  for (auto& j : joints) {
    removeJointConstraint(*j);
    j->cj->world_ = nullptr;
    j->cj->joint_ = nullptr;
  }
  for (auto& s : shapes) {
    if (s->object) world->removeCollisionObject(s->object.get());
    s->collider->world_ = nullptr;
    s->collider->shape_ = nullptr;
  }
  for (auto& b : bodies) {
    RigidBody& rb = *b->rb;
    if (b->body) {
      rb.velocity_ = toVec(b->body->getLinearVelocity());
      rb.angularVelocity_ = toVec(b->body->getAngularVelocity());
      world->removeRigidBody(b->body.get());
    }
    rb.world_ = nullptr;
    rb.body_ = nullptr;
  }
  joints.clear();
  bodies.clear();
  shapes.clear();
  world.reset();
}

Body* WorldImpl::findBody(const Node& n) const {
  for (const Node* p = &n; p; p = p->parent()) {
    auto it = bodyByNode.find(p);
    if (it != bodyByNode.end()) return it->second;
  }
  return nullptr;
}

btTransform WorldImpl::nodeTransform(const Body& b) {
  const btTransform& t = b.body->getWorldTransform();
  return btTransform(t.getRotation(), t.getOrigin() - t.getBasis() * toBt(b.com));
}

btTransform WorldImpl::comTransform(const Body& b, Vec3 pos, Quat rot) {
  btQuaternion q = toBt(rot);
  btTransform t(q, toBt(pos));
  t.setOrigin(t.getOrigin() + t.getBasis() * toBt(b.com));
  return t;
}

// ---- shapes ---------------------------------------------------------------------------

namespace {

float signedMeshVolume(const std::vector<btScalar>& v, const std::vector<int>& idx) {
  double vol = 0;
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    const btScalar* a = &v[size_t(idx[i]) * 3];
    const btScalar* b = &v[size_t(idx[i + 1]) * 3];
    const btScalar* c = &v[size_t(idx[i + 2]) * 3];
    vol += (double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
            double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
            double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0])) /
           6.0;
  }
  return float(std::fabs(vol));
}

Vec3 absVec(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float maxComp(Vec3 v) { return std::max(v.x, std::max(v.y, v.z)); }

}  // namespace

void WorldImpl::buildShapeGeometry(Shape& s, bool dynamicBody) {
  if (s.shape) graveyard.push_back(std::move(s.shape));
  if (s.meshData) meshGraveyard.push_back(std::move(s.meshData));
  s.volume = 0;
  s.unitInertia = btVector3(0, 0, 0);
  Collider& c = *s.collider;
  if (s.wheel) return;
  Vec3 sc = absVec(c.node().lossyScale());
  if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
    Vec3 e = absVec(scale(box->size, sc));
    e = {std::max(e.x, 1e-4f), std::max(e.y, 1e-4f), std::max(e.z, 1e-4f)};
    s.shape = std::make_unique<btBoxShape>(toBt(e * 0.5f));
    s.volume = e.x * e.y * e.z;
    s.unitInertia = btVector3(e.y * e.y + e.z * e.z, e.x * e.x + e.z * e.z, e.x * e.x + e.y * e.y) / 12.0f;
  } else if (auto* sp = dynamic_cast<SphereCollider*>(&c)) {
    float r = std::max(1e-4f, std::fabs(sp->radius) * maxComp(sc));
    s.shape = std::make_unique<btSphereShape>(r);
    s.volume = 4.0f / 3.0f * kPi * r * r * r;
    s.unitInertia = btVector3(1, 1, 1) * (0.4f * r * r);
  } else if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
    int axis = std::clamp(cap->direction, 0, 2);
    float across = axis == 0 ? std::max(sc.y, sc.z) : (axis == 1 ? std::max(sc.x, sc.z) : std::max(sc.x, sc.y));
    float r = std::max(1e-4f, std::fabs(cap->radius) * across);
    float h = std::max(0.0f, std::fabs(cap->height) * sc[axis] - 2 * r);  // cylinder part
    if (axis == 0)
      s.shape = std::make_unique<btCapsuleShapeX>(r, h);
    else if (axis == 1)
      s.shape = std::make_unique<btCapsuleShape>(r, h);
    else
      s.shape = std::make_unique<btCapsuleShapeZ>(r, h);
    float vc = kPi * r * r * h, vs = 4.0f / 3.0f * kPi * r * r * r;
    s.volume = vc + vs;
    float mc = vc / s.volume, ms = vs / s.volume;  // mass fractions
    float axial = mc * r * r / 2 + ms * 0.4f * r * r;
    float trans = mc * (h * h / 12 + r * r / 4) + ms * (0.4f * r * r + h * h / 4 + 3 * h * r / 8);
    btVector3 in(trans, trans, trans);
    in[axis] = axial;
    s.unitInertia = in;
  } else if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
    s.meshVertices.clear();
    s.meshIndices.clear();
    for (Vec3 v : mesh->vertices) {
      Vec3 w = scale(v, c.node().lossyScale());
      s.meshVertices.insert(s.meshVertices.end(), {w.x, w.y, w.z});
    }
    uint32_t n = uint32_t(mesh->vertices.size());
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], d = mesh->indices[i + 2];
      if (a >= n || b >= n || d >= n || a == b || b == d || a == d) continue;
      s.meshIndices.insert(s.meshIndices.end(), {int(a), int(b), int(d)});
    }
    if (dynamicBody) {
      if (n == 0) return;
      auto hull = std::make_unique<btConvexHullShape>(s.meshVertices.data(), int(n), int(3 * sizeof(btScalar)));
      hull->optimizeConvexHull();
      btVector3 mn, mx;
      hull->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 e = mx - mn;
      float vol = signedMeshVolume(s.meshVertices, s.meshIndices);
      s.volume = vol > 0 ? vol : e.x() * e.y() * e.z();
      s.unitInertia =
          btVector3(e.y() * e.y() + e.z() * e.z(), e.x() * e.x() + e.z() * e.z(), e.x() * e.x() + e.y() * e.y()) /
          12.0f;
      s.shape = std::move(hull);
    } else {
      if (s.meshIndices.empty()) return;
      s.meshData = std::make_unique<btTriangleIndexVertexArray>(int(s.meshIndices.size() / 3), s.meshIndices.data(),
                                                                int(3 * sizeof(int)), int(n), s.meshVertices.data(),
                                                                int(3 * sizeof(btScalar)));
      s.shape = std::make_unique<btBvhTriangleMeshShape>(s.meshData.get(), true);
    }
  } else if (auto* terrain = dynamic_cast<TerrainCollider*>(&c)) {
    s.heightfield = terrain->heightfield;
    const Heightfield* hf = s.heightfield.get();
    if (!hf || hf->countX < 2 || hf->countZ < 2 || hf->sizeX <= 0 || hf->sizeZ <= 0 ||
        hf->heights.size() != size_t(hf->countX) * size_t(hf->countZ))
      return;
    float lo = hf->heights[0], hi = hf->heights[0];
    for (float h : hf->heights) {
      if (!std::isfinite(h)) return;
      lo = std::min(lo, h);
      hi = std::max(hi, h);
    }
    auto shape =
        std::make_unique<btHeightfieldTerrainShape>(hf->countX, hf->countZ, hf->heights.data(), lo, hi, 1, false);
    shape->setLocalScaling(btVector3(hf->cellX(), 1, hf->cellZ()));
    s.shape = std::move(shape);
  }
}

// Attaches a collider to its body (or makes it static) and builds what it needs.
void WorldImpl::placeShape(Shape& s) {
  Collider& c = *s.collider;
  Body* want = findBody(c.node());
  if (s.placed && want == s.body) return;
  if (s.object) {
    world->removeCollisionObject(s.object.get());
    s.object.reset();
  }
  if (s.body) s.body->shapesDirty = true;
  s.body = want;
  s.placed = true;
  s.trigger = c.isTrigger && !s.wheel;
  if (want) want->shapesDirty = true;
  bool dynamicBody = want && !want->rb->isKinematic && !s.trigger;
  buildShapeGeometry(s, dynamicBody);
  if (s.wheel || !s.shape) return;
  if (want && !s.trigger) return;  // a child of the body's compound

  // An object of its own: a static collider or a trigger (which follows its body, if any).
  s.object = std::make_unique<btCollisionObject>();
  s.object->setCollisionShape(s.shape.get());
  s.object->setFriction(std::max(c.material.dynamicFriction, c.material.staticFriction));
  s.object->setRestitution(std::clamp(c.material.bounciness, 0.0f, 1.0f));
  s.owner = Owner{nullptr, &s, s.id, &c.node()};
  s.object->setUserPointer(&s.owner);
  btTransform t;
  if (auto* terrain = dynamic_cast<TerrainCollider*>(&c); terrain && s.heightfield) {
    const Heightfield& hf = *s.heightfield;
    float lo = *std::min_element(hf.heights.begin(), hf.heights.end());
    float hi = *std::max_element(hf.heights.begin(), hf.heights.end());
    t = btTransform(btQuaternion::getIdentity(),
                    toBt(hf.origin + Vec3{hf.sizeX * 0.5f, (lo + hi) * 0.5f, hf.sizeZ * 0.5f}));
    s.local = t;
  } else {
    s.staticPos = c.node().position();
    s.staticRot = c.node().rotation();
    Vec3 centre = c.node().transformPoint(c.center);
    t = btTransform(toBt(s.staticRot), toBt(centre));
    s.local = t;
  }
  int group, mask;
  if (s.trigger) {
    s.object->setCollisionFlags(s.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
    s.object->setActivationState(DISABLE_DEACTIVATION);
    group = btBroadphaseProxy::SensorTrigger;
    mask = btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::KinematicFilter;
    if (want) {
      mask |= btBroadphaseProxy::StaticFilter;
      // Pose relative to the body node, followed every step.
      Node& bn = want->rb->node();
      Quat inv = bn.rotation().inverse();
      s.local =
          btTransform(toBt(inv * c.node().rotation()), toBt(inv * (c.node().transformPoint(c.center) - bn.position())));
      t = btTransform(toBt(bn.rotation()), toBt(bn.position())) * s.local;
    }
  } else {
    s.object->setCollisionFlags(s.object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    group = btBroadphaseProxy::StaticFilter;
    mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
  }
  s.object->setWorldTransform(t);
  world->addCollisionObject(s.object.get(), group, mask);
}

void WorldImpl::computeMassProperties(Body& b) {
  float total = 0;
  for (Shape* s : b.solids) total += s->volume;
  float mass = b.rb->mass > 0 ? b.rb->mass : 1e-3f;
  if (total <= 0) {
    b.autoCom = {};
    b.autoInertia = Vec3{1, 1, 1} * (0.1f * mass);  // a 0.5 m sphere of the body's mass
    return;
  }
  btVector3 com(0, 0, 0);
  for (Shape* s : b.solids) com += s->local.getOrigin() * (s->volume / total);
  // Parallel-axis theorem: each child's tensor, turned into the body axes, moved to the
  // common centre of mass. Off-diagonal terms are dropped (principal axes = node axes).
  btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (Shape* s : b.solids) {
    float m = mass * s->volume / total;
    btMatrix3x3 r = s->local.getBasis();
    btMatrix3x3 d(s->unitInertia.x() * m, 0, 0, 0, s->unitInertia.y() * m, 0, 0, 0, s->unitInertia.z() * m);
    btMatrix3x3 in = r * d * r.transpose();
    btVector3 o = s->local.getOrigin() - com;
    float oo = o.dot(o);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) in[i][j] += m * ((i == j ? oo : 0.0f) - o[i] * o[j]);
    sum = btMatrix3x3(sum[0] + in[0], sum[1] + in[1], sum[2] + in[2]);
  }
  b.autoCom = toVec(com);
  b.autoInertia = {std::max(sum[0][0], 1e-6f), std::max(sum[1][1], 1e-6f), std::max(sum[2][2], 1e-6f)};
}

void WorldImpl::previewMassProperties(const RigidBody& rb, Vec3& com, Vec3& inertia) {
  Node& bn = rb.node();
  Quat inv = bn.rotation().inverse();
  Vec3 bp = bn.position();
  std::vector<std::unique_ptr<Shape>> temp;
  Body b;
  b.rb = const_cast<RigidBody*>(&rb);
  std::vector<const Node*> stack{&bn};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (!n->activeInHierarchy()) continue;
    if (n != &bn && n->getComponent<RigidBody>()) continue;  // a body of its own
    for (Collider* c : n->getComponents<Collider>()) {
      if (!c->enabled() || c->isTrigger || dynamic_cast<WheelCollider*>(c)) continue;
      auto s = std::make_unique<Shape>();
      s->collider = c;
      buildShapeGeometry(*s, true);
      if (!s->shape) continue;
      s->local = btTransform(toBt((inv * c->node().rotation()).normalized()),
                             toBt(inv * (c->node().transformPoint(c->center) - bp)));
      b.solids.push_back(s.get());
      temp.push_back(std::move(s));
    }
    for (int i = n->childCount() - 1; i >= 0; --i) stack.push_back(n->child(i));
  }
  computeMassProperties(b);
  com = b.autoCom;
  inertia = b.autoInertia;
}

void WorldImpl::rebuildBody(Body& b) {
  RigidBody& rb = *b.rb;
  Node& bn = rb.node();
  b.shapesDirty = false;
  b.solids.clear();
  b.triggers.clear();
  b.wheels.clear();
  Quat inv = bn.rotation().inverse();
  Vec3 bp = bn.position();
  for (auto& sp : shapes) {
    Shape& s = *sp;
    if (s.body != &b) continue;
    Collider& c = *s.collider;
    s.local = btTransform(toBt((inv * c.node().rotation()).normalized()),
                          toBt(inv * (c.node().transformPoint(c.center) - bp)));
    if (s.wheel)
      b.wheels.push_back(&s);
    else if (s.trigger)
      b.triggers.push_back(&s);
    else if (s.shape)
      b.solids.push_back(&s);
  }
  computeMassProperties(b);
  b.com = rb.comSet_ ? rb.com_ : b.autoCom;
  b.inertia = rb.inertiaSet_ ? rb.inertia_ : b.autoInertia;

  // Velocities survive a rebuild.
  Vec3 v = rb.velocity_, w = rb.angularVelocity_;
  Vec3 pos = bn.position();
  Quat rot = bn.rotation();
  if (b.body) {
    v = toVec(b.body->getLinearVelocity());
    w = toVec(b.body->getAngularVelocity());
    world->removeRigidBody(b.body.get());
  }
  std::unique_ptr<btCollisionShape> shape;
  if (b.solids.empty()) {
    shape = std::make_unique<btEmptyShape>();
  } else {
    auto compound = std::make_unique<btCompoundShape>(true, int(b.solids.size()));
    btTransform shift(btQuaternion::getIdentity(), -toBt(b.com));
    for (Shape* s : b.solids) compound->addChildShape(shift * s->local, s->shape.get());
    shape = std::move(compound);
  }
  if (!b.body) {
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape.get(), btVector3(1, 1, 1));
    b.body = std::make_unique<btRigidBody>(info);
    b.owner = Owner{&b, nullptr, b.id, &bn};
    b.body->setUserPointer(&b.owner);
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.body->setSleepingThresholds(0.05f, 0.05f);
    b.nodePos = b.prevPos = pos;
    b.nodeRot = b.prevRot = rot;
  } else {
    b.body->setCollisionShape(shape.get());
  }
  b.compound = std::move(shape);
  if (!b.solids.empty()) {
    Collider& first = *b.solids.front()->collider;
    b.body->setFriction(std::max(first.material.dynamicFriction, first.material.staticFriction));
    b.body->setRestitution(std::clamp(first.material.bounciness, 0.0f, 1.0f));
  }
  btTransform t = comTransform(b, pos, rot);
  b.body->setWorldTransform(t);
  b.body->setInterpolationWorldTransform(t);
  b.mass = -1;  // push every field again
  applyBodyFields(b, true);
  b.body->setLinearVelocity(toBt(v));
  b.body->setAngularVelocity(toBt(w));
  addBodyToWorld(b);
  refreshJointFrames(b);
}

void WorldImpl::addBodyToWorld(Body& b) {
  bool kin = b.rb->isKinematic;
  int group = kin ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::DefaultFilter;
  int mask = kin ? (btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter) : btBroadphaseProxy::AllFilter;
  if (b.solids.empty()) mask = btBroadphaseProxy::SensorTrigger;  // only triggers may see it
  world->addRigidBody(b.body.get(), group, mask);
  // Bodies with wheels carry their own ground contact; they do not fall asleep on it.
  if (!b.wheels.empty() || kin) b.body->setActivationState(DISABLE_DEACTIVATION);
}

// Pushes changed public fields of the body into Bullet.
void WorldImpl::applyBodyFields(Body& b, bool force) {
  RigidBody& rb = *b.rb;
  btRigidBody& body = *b.body;
  float mass = rb.mass > 0 && std::isfinite(rb.mass) ? rb.mass : 1e-3f;
  bool kinChanged = rb.isKinematic != b.kinematic;
  if (kinChanged && !force) {
    world->removeRigidBody(&body);
  }
  if (force || kinChanged || mass != b.mass || !(b.inertia == b.appliedInertia)) {
    if (rb.isKinematic) {
      body.setMassProps(0, btVector3(0, 0, 0));
      body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
      body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setMassProps(mass, toBt(b.inertia));
    }
    body.updateInertiaTensor();
    b.mass = mass;
    b.appliedInertia = b.inertia;
    b.kinematic = rb.isKinematic;
    b.useGravity = !rb.useGravity;  // force the gravity update below
  }
  if (force || rb.constraints != b.constraints) {
    uint32_t f = rb.constraints;
    body.setLinearFactor(btVector3(f & constraints::FreezePositionX ? 0 : 1, f & constraints::FreezePositionY ? 0 : 1,
                                   f & constraints::FreezePositionZ ? 0 : 1));
    body.setAngularFactor(btVector3(f & constraints::FreezeRotationX ? 0 : 1, f & constraints::FreezeRotationY ? 0 : 1,
                                    f & constraints::FreezeRotationZ ? 0 : 1));
    b.constraints = f;
  }
  if (kinChanged && !force) addBodyToWorld(b);
}

// ---- joints ---------------------------------------------------------------------------

void WorldImpl::removeJointConstraint(Joint& j) {
  if (j.c) world->removeConstraint(j.c.get());
  j.c.reset();
  j.a = j.b = nullptr;
  j.applied.clear();
}

namespace {
btTransform jointFrame(const ConfigurableJoint& cj) {
  btVector3 x = toBt(cj.axis), y = toBt(cj.secondaryAxis);
  if (x.length2() < 1e-12f) x = btVector3(1, 0, 0);
  x.normalize();
  btVector3 z = x.cross(y);
  if (z.length2() < 1e-12f) z = x.cross(std::fabs(x.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(0, 0, 1));
  z.normalize();
  y = z.cross(x);
  btMatrix3x3 m(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  Vec3 sc = cj.node().lossyScale();
  return btTransform(m, toBt(scale(cj.anchor, sc)));
}
}  // namespace

void WorldImpl::buildJoint(Joint& j) {
  ConfigurableJoint& cj = *j.cj;
  Body* a = nullptr;
  if (auto* rb = cj.node().getComponent<RigidBody>(); rb && rb->body_ && rb->body_->body) a = rb->body_;
  if (!a) return;
  Body* b = nullptr;
  if (cj.connectedBody) {
    if (!cj.connectedBody->body_ || !cj.connectedBody->body_->body) return;
    b = cj.connectedBody->body_;
    if (b == a) return;
  }
  j.a = a;
  j.b = b;
  j.frameA = jointFrame(cj);
  btTransform worldFrame = nodeTransform(*a) * j.frameA;
  j.frameB = b ? nodeTransform(*b).inverse() * worldFrame : worldFrame;
  btTransform fa = btTransform(btQuaternion::getIdentity(), -toBt(a->com)) * j.frameA;
  if (b) {
    btTransform fb = btTransform(btQuaternion::getIdentity(), -toBt(b->com)) * j.frameB;
    j.c = std::make_unique<btGeneric6DofSpring2Constraint>(*a->body, *b->body, fa, fb);
  } else {
    // Joined to the world: the fixed body sits at the origin, so its frame is the world frame.
    j.c = std::make_unique<btGeneric6DofSpring2Constraint>(*a->body, btTypedConstraint::getFixedBody(), fa, j.frameB);
  }
  world->addConstraint(j.c.get(), !cj.enableCollision);
  j.applied.clear();
  updateJoint(j);
}

void WorldImpl::refreshJointFrames(Body& body) {
  for (auto& jp : joints) {
    Joint& j = *jp;
    if (!j.c || (j.a != &body && j.b != &body)) continue;
    btTransform fa = btTransform(btQuaternion::getIdentity(), -toBt(j.a->com)) * j.frameA;
    btTransform fb = j.b ? btTransform(btQuaternion::getIdentity(), -toBt(j.b->com)) * j.frameB : j.frameB;
    j.c->setFrames(fa, fb);
  }
}

namespace {
// Euler angles (x, y, z) of the rotation R = Rx Ry Rz, the order the constraint uses.
btVector3 eulerXYZ(const btQuaternion& q) {
  btMatrix3x3 m(q);
  float sy = std::clamp(float(m[0][2]), -1.0f, 1.0f);
  return btVector3(std::atan2(-m[1][2], m[2][2]), std::asin(sy), std::atan2(-m[0][1], m[0][0]));
}
void setRange(btGeneric6DofSpring2Constraint& c, int axis, JointMotion m, float lo, float hi) {
  float l = 0, h = 0;
  if (m == JointMotion::Free)
    l = 1, h = -1;  // lower above upper: free
  else if (m == JointMotion::Limited)
    l = lo, h = hi;
  if (axis < 3) {
    btVector3 lv, hv;
    c.getLinearLowerLimit(lv);
    c.getLinearUpperLimit(hv);
    lv[axis] = l;
    hv[axis] = h;
    c.setLinearLowerLimit(lv);
    c.setLinearUpperLimit(hv);
  } else {
    btVector3 lv, hv;
    c.getAngularLowerLimit(lv);
    c.getAngularUpperLimit(hv);
    lv[axis - 3] = l;
    hv[axis - 3] = h;
    c.setAngularLowerLimit(lv);
    c.setAngularUpperLimit(hv);
  }
}
}  // namespace

void WorldImpl::updateJoint(Joint& j) {
  const ConfigurableJoint& cj = *j.cj;
  std::vector<float> p = {float(cj.xMotion),
                          float(cj.yMotion),
                          float(cj.zMotion),
                          float(cj.angularXMotion),
                          float(cj.angularYMotion),
                          float(cj.angularZMotion),
                          cj.linearLimit.limit,
                          cj.linearLimit.bounciness,
                          cj.lowAngularXLimit.limit,
                          cj.lowAngularXLimit.bounciness,
                          cj.highAngularXLimit.limit,
                          cj.highAngularXLimit.bounciness,
                          cj.angularYLimit.limit,
                          cj.angularYLimit.bounciness,
                          cj.angularZLimit.limit,
                          cj.angularZLimit.bounciness,
                          cj.angularXDrive.positionSpring,
                          cj.angularXDrive.positionDamper,
                          cj.angularYZDrive.positionSpring,
                          cj.angularYZDrive.positionDamper,
                          cj.targetRotation.x,
                          cj.targetRotation.y,
                          cj.targetRotation.z,
                          cj.targetRotation.w};
  if (p == j.applied) return;
  j.applied = p;
  auto& c = *j.c;
  float ll = std::fabs(cj.linearLimit.limit);
  for (int i = 0; i < 3; ++i) {
    JointMotion m = i == 0 ? cj.xMotion : (i == 1 ? cj.yMotion : cj.zMotion);
    setRange(c, i, m, -ll, ll);
    c.setBounce(i, std::clamp(cj.linearLimit.bounciness, 0.0f, 1.0f));
  }
  float lo = std::clamp(cj.lowAngularXLimit.limit, -180.0f, 180.0f) * kDeg2Rad;
  float hi = std::clamp(cj.highAngularXLimit.limit, -180.0f, 180.0f) * kDeg2Rad;
  if (hi < lo) std::swap(lo, hi);
  setRange(c, 3, cj.angularXMotion, lo, hi);
  // The middle axis of the x-y-z order locks up at 90 degrees: keep its limit inside.
  float ly = std::clamp(std::fabs(cj.angularYLimit.limit), 0.0f, 89.0f) * kDeg2Rad;
  setRange(c, 4, cj.angularYMotion, -ly, ly);
  float lz = std::clamp(std::fabs(cj.angularZLimit.limit), 0.0f, 180.0f) * kDeg2Rad;
  setRange(c, 5, cj.angularZMotion, -lz, lz);
  c.setBounce(3, std::clamp(std::max(cj.lowAngularXLimit.bounciness, cj.highAngularXLimit.bounciness), 0.0f, 1.0f));
  c.setBounce(4, std::clamp(cj.angularYLimit.bounciness, 0.0f, 1.0f));
  c.setBounce(5, std::clamp(cj.angularZLimit.bounciness, 0.0f, 1.0f));
  // Drives: springs towards the inverse of targetRotation.
  btQuaternion tq = toBt(cj.targetRotation);
  if (tq.length2() < 1e-12f) tq = btQuaternion::getIdentity();
  btVector3 target = eulerXYZ(tq.normalized().inverse());
  for (int i = 0; i < 3; ++i) {
    const JointDrive& d = i == 0 ? cj.angularXDrive : cj.angularYZDrive;
    bool on = d.positionSpring > 0 || d.positionDamper > 0;
    c.enableSpring(3 + i, on);
    if (on) {
      c.setStiffness(3 + i, std::max(0.0f, d.positionSpring));
      c.setDamping(3 + i, std::max(0.0f, d.positionDamper));
      c.setEquilibriumPoint(3 + i, target[i]);
    }
  }
  j.a->body->activate(true);
  if (j.b) j.b->body->activate(true);
}

// ---- structure ------------------------------------------------------------------------

void WorldImpl::flush() {
  if (!dirty) return;
  dirty = false;
  for (auto& s : shapes) placeShape(*s);
  for (auto& b : bodies)
    if (b->shapesDirty || !b->body) rebuildBody(*b);
  for (auto& j : joints)
    if (!j->c) buildJoint(*j);
  graveyard.clear();
  meshGraveyard.clear();
}

void WorldImpl::setCenterOfMass(Body& b, Vec3 com) {
  if (com == b.com) return;
  btTransform node = nodeTransform(b);
  btVector3 w = b.body->getAngularVelocity();
  btVector3 oldWorld = b.body->getWorldTransform().getOrigin();
  b.com = com;
  if (b.compound->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    auto* compound = static_cast<btCompoundShape*>(b.compound.get());
    btTransform shift(btQuaternion::getIdentity(), -toBt(com));
    for (int i = 0; i < int(b.solids.size()); ++i)
      compound->updateChildTransform(i, shift * b.solids[size_t(i)]->local, false);
    compound->recalculateLocalAabb();
  }
  btTransform t(node.getRotation(), node.getOrigin() + node.getBasis() * toBt(com));
  // The material point that becomes the new centre keeps its velocity.
  b.body->setLinearVelocity(b.body->getLinearVelocity() + w.cross(t.getOrigin() - oldWorld));
  b.body->setCenterOfMassTransform(t);
  b.body->setInterpolationWorldTransform(t);
  if (b.body->getBroadphaseHandle()) world->updateSingleAabb(b.body.get());
  refreshJointFrames(b);
}

void WorldImpl::teleport(Body& b, Vec3 pos, Quat rot) {
  btTransform t = comTransform(b, pos, rot.normalized());
  b.body->setWorldTransform(t);
  b.body->setInterpolationWorldTransform(t);
  if (b.body->getBroadphaseHandle()) world->updateSingleAabb(b.body.get());
  b.body->activate(true);
}

// ---- step -----------------------------------------------------------------------------

void WorldImpl::sync() {
  flush();
  for (auto& bp : bodies) {
    Body& b = *bp;
    RigidBody& rb = *b.rb;
    if (!b.body) continue;
    applyBodyFields(b, false);
    Node& n = rb.node();
    Vec3 pos = n.position();
    Quat rot = n.rotation();
    bool moved = !(pos == b.nodePos) || !(rot == b.nodeRot);
    if (rb.hasMove_ || rb.hasMoveRotation_) {
      if (rb.hasMove_) pos = rb.movePos_;
      if (rb.hasMoveRotation_) rot = rb.moveRot_.normalized();
      rb.hasMove_ = rb.hasMoveRotation_ = false;
      moved = true;
    }
    if (moved) {
      if (rb.isKinematic) {
        // Bullet derives the kinematic velocity from the previous pose to this one.
        btTransform t = comTransform(b, pos, rot.normalized());
        b.body->setWorldTransform(t);
      } else {
        teleport(b, pos, rot);
        b.prevPos = pos;
        b.prevRot = rot;
        // A body put somewhere by code starts its wheels afresh: no spin carried over from
        // where it was, no damper rate from the jump in compression.
        for (Shape* s : b.wheels) {
          auto& w = static_cast<WheelCollider&>(*s->collider);
          w.omega_ = 0;
          w.hadContact_ = false;
        }
      }
      b.nodePos = pos;
      b.nodeRot = rot;
    }
    btVector3 g = rb.useGravity && !rb.isKinematic ? toBt(api.gravity) : btVector3(0, 0, 0);
    b.body->setGravity(g);
    // Triggers on the body follow it.
    if (!b.triggers.empty()) {
      btTransform nt(toBt(b.nodeRot), toBt(b.nodePos));
      for (Shape* s : b.triggers)
        if (s->object) s->object->setWorldTransform(nt * s->local);
    }
  }
  // Static colliders moved by code.
  for (auto& sp : shapes) {
    Shape& s = *sp;
    if (!s.object || s.body || s.heightfield) continue;
    Node& n = s.collider->node();
    Vec3 pos = n.position();
    Quat rot = n.rotation();
    if (pos == s.staticPos && rot == s.staticRot) continue;
    s.staticPos = pos;
    s.staticRot = rot;
    s.object->setWorldTransform(btTransform(toBt(rot), toBt(n.transformPoint(s.collider->center))));
    world->updateSingleAabb(s.object.get());
  }
  for (auto& j : joints)
    if (j->c) updateJoint(*j);
}

void WorldImpl::step(float dt) {
  if (!(dt > 0)) return;
  lastDt = dt;
  sync();
  for (auto& bp : bodies) {
    Body& b = *bp;
    if (!b.body) continue;
    RigidBody& rb = *b.rb;
    b.preStepVelocity = toVec(b.body->getLinearVelocity());
    if (!rb.isKinematic) {
      if (!(rb.force_ == Vec3{}) || !(rb.torque_ == Vec3{})) {
        b.body->applyCentralForce(toBt(rb.force_));
        b.body->applyTorque(toBt(rb.torque_));
        b.body->activate(true);
      }
      if (!b.wheels.empty()) updateWheels(b, dt);
    }
    rb.force_ = {};
    rb.torque_ = {};
  }
  world->getSolverInfo().m_numIterations = std::clamp(api.solverIterations, 1, 100);
  world->stepSimulation(dt, 0, dt);
  ++steps;
  writeBack();
  world->updateAabbs();
  dispatchContacts();
}

void WorldImpl::writeBack() {
  for (auto& bp : bodies) {
    Body& b = *bp;
    if (!b.body) continue;
    btTransform t = nodeTransform(b);
    Node& n = b.rb->node();
    b.prevPos = b.nodePos;
    b.prevRot = b.nodeRot;
    n.setPosition(toVec(t.getOrigin()));
    n.setRotation(toQuat(t.getRotation()));
    // Read back what the node holds so that the next comparison sees only moves by code.
    b.nodePos = n.position();
    b.nodeRot = n.rotation();
  }
}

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
    if (t0 && t1) continue;
    if (t0 || t1) {
      const Owner* trig = t0 ? w0 : w1;
      for (int k = 0; k < np; ++k) {
        const btManifoldPoint& p = m->getContactPoint(k);
        if (p.getDistance() > kTouchDistance) continue;
        Collider* other = colliderOf(t0 ? o1 : o0, t0 ? p.m_index1 : p.m_index0);
        if (!other || !other->shape_) continue;
        auto key = std::make_pair(trig->shape->id, other->shape_->id);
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
      if (childA < 0) childA = p.m_index0, childB = p.m_index1;
      contacts.push_back(
          {toVec((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f), toVec(p.m_normalWorldOnB)});
    }
    if (contacts.empty()) continue;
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
    eng.dispatchTriggerEnter(trig->node(), *other);
    if ((trig = shapeById(e.trigger)) == nullptr || (other = shapeById(e.other)) == nullptr) continue;
    Node* on = &other->node();
    eng.dispatchTriggerEnter(*on, *trig);
    Node* bodyNode = dispatchNodeOf(*other);
    if (bodyNode != on && (trig = shapeById(e.trigger)) && (other = shapeById(e.other)))
      eng.dispatchTriggerEnter(*bodyNode, *trig);
  }
  for (CollisionEvent& e : collisionEvents) {
    for (int side = 0; side < 2; ++side) {
      Collider* self = shapeById(side == 0 ? e.shapeA : e.shapeB);
      Collider* other = shapeById(side == 0 ? e.shapeB : e.shapeA);
      if (!self || !other) break;
      Collision c;
      c.collider = other;
      c.rigidbody = other->attachedRigidbody();
      c.relativeVelocity = side == 0 ? e.velA - e.velB : e.velB - e.velA;
      c.contacts = e.contacts;
      if (side == 1)
        for (auto& p : c.contacts) p.normal = -p.normal;
      Node* target = dispatchNodeOf(*self);
      target->engine().dispatchCollisionEnter(*target, c);
    }
  }
}

// ---- ray casts ------------------------------------------------------------------------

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
    if (w->shape) {
      if (w->shape->trigger && !hitTriggers) return false;
      return layerMask & (1u << layerOf(w));
    }
    return true;  // bodies: per child below
  }
  Collider* childOk(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) const {
    const Owner* w = ownerOf(o);
    int child = info ? info->m_triangleIndex : -1;
    Collider* c = impl->colliderOf(o, w && w->body ? child : -1);
    if (!c) return nullptr;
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
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return f.objectOk(static_cast<btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = f.childOk(r.m_collisionObject, r.m_localShapeInfo);
    if (!c) return m_closestHitFraction;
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

// ---- PhysicsWorld ---------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<physics_detail::WorldImpl>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

namespace {
bool rayInput(Vec3 origin, Vec3 direction, float maxDistance, Vec3& dir, float& len) {
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return false;
  float l = direction.length();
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
  std::stable_sort(cb.hits.begin(), cb.hits.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<RaycastHit> out;
  for (auto& h : cb.hits) out.push_back(h.second);
  return out;
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  auto& m = impl_->ignoreMatrix;
  if (ignore) {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
}

bool PhysicsWorld::getIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return impl_->ignoreMatrix[a] & (1u << b);
}

void PhysicsWorld::fixedStep(float dt) {
  if (impl_->engine) impl_->stepClock = impl_->engine->time().time();
  impl_->step(dt);
}

void PhysicsWorld::syncTransforms() { impl_->sync(); }

float PhysicsWorld::interpolationFraction() const {
  if (!impl_->engine || !(impl_->lastDt > 0)) return 1;
  float f = float((impl_->engine->time().gameClock() - double(impl_->stepClock)) / impl_->lastDt);
  return std::clamp(f, 0.0f, 1.0f);
}

void PhysicsWorld::drawPose(const Node& node, Vec3& position, Quat& rotation) const {
  position = node.position();
  rotation = node.rotation();
  physics_detail::Body* b = impl_->findBody(node);
  if (!b || !b->body || !b->rb->interpolate || b->rb->isKinematic) return;
  float a = interpolationFraction();
  Vec3 ip = mathf::lerp(b->prevPos, b->nodePos, a);
  Quat ir = slerp(b->prevRot, b->nodeRot, a);
  Quat inv = b->nodeRot.inverse();
  position = ip + ir * (inv * (position - b->nodePos));
  rotation = (ir * (inv * rotation)).normalized();
}

Mat4 PhysicsWorld::drawTransform(const Node& node) const {
  Vec3 p;
  Quat r;
  drawPose(node, p, r);
  return Mat4::trs(p, r, node.lossyScale());
}

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::colliderCount() const { return impl_->shapes.size(); }
uint64_t PhysicsWorld::stepCount() const { return impl_->steps; }

void PhysicsWorld::add(RigidBody& rb) {
  if (rb.world_) return;
  auto& im = *impl_;
  if (!im.engine) im.engine = &rb.node().engine();
  auto b = std::make_unique<physics_detail::Body>();
  b->rb = &rb;
  b->id = im.nextId++;
  rb.world_ = this;
  rb.body_ = b.get();
  im.liveBodies[b->id] = b.get();
  im.bodyByNode[&rb.node()] = b.get();
  im.bodies.push_back(std::move(b));
  // Colliders below now belong to this body.
  for (auto& s : im.shapes) s->placed = s->placed && im.findBody(s->collider->node()) == s->body;
  im.dirty = true;
}

void PhysicsWorld::remove(RigidBody& rb) {
  if (rb.world_ != this || !rb.body_) return;
  auto& im = *impl_;
  physics_detail::Body* b = rb.body_;
  for (auto& j : im.joints)
    if (j->a == b || j->b == b) im.removeJointConstraint(*j);
  if (b->body) {
    rb.velocity_ = toVec(b->body->getLinearVelocity());
    rb.angularVelocity_ = toVec(b->body->getAngularVelocity());
    im.world->removeRigidBody(b->body.get());
  }
  for (auto& s : im.shapes)
    if (s->body == b) {
      if (s->object) {
        im.world->removeCollisionObject(s->object.get());
        s->object.reset();
      }
      s->body = nullptr;
      s->placed = false;
    }
  im.liveBodies.erase(b->id);
  im.bodyByNode.erase(&rb.node());
  // Pairs with this body end; if it comes back its contacts begin again.
  std::erase_if(im.touching, [&](auto& p) { return p.first == b->id || p.second == b->id; });
  std::erase_if(im.bodies, [&](auto& p) { return p.get() == b; });
  rb.world_ = nullptr;
  rb.body_ = nullptr;
  im.dirty = true;
}

void PhysicsWorld::add(Collider& c) {
  if (c.world_) return;
  auto& im = *impl_;
  if (!im.engine) im.engine = &c.node().engine();
  auto s = std::make_unique<physics_detail::Shape>();
  s->collider = &c;
  s->id = im.nextId++;
  s->wheel = dynamic_cast<WheelCollider*>(&c) != nullptr;
  c.world_ = this;
  c.shape_ = s.get();
  im.liveShapes[s->id] = s.get();
  im.shapes.push_back(std::move(s));
  im.dirty = true;
}

void PhysicsWorld::remove(Collider& c) {
  if (c.world_ != this || !c.shape_) return;
  auto& im = *impl_;
  physics_detail::Shape* s = c.shape_;
  if (s->object) im.world->removeCollisionObject(s->object.get());
  s->object.reset();
  physics_detail::Body* b = s->body;
  std::erase_if(im.touching, [&](auto& p) { return p.first == s->id || p.second == s->id; });
  std::erase_if(im.overlapping, [&](auto& p) { return p.first == s->id || p.second == s->id; });
  im.liveShapes.erase(s->id);
  // The body's compound refers to this shape: rebuild it before the shape goes.
  s->body = nullptr;
  c.world_ = nullptr;
  c.shape_ = nullptr;
  auto owned = std::move(*std::find_if(im.shapes.begin(), im.shapes.end(), [&](auto& p) { return p.get() == s; }));
  std::erase_if(im.shapes, [](auto& p) { return !p; });
  if (b && b->body)
    im.rebuildBody(*b);
  else if (b)
    b->shapesDirty = true;
}

void PhysicsWorld::add(ConfigurableJoint& j) {
  if (j.world_) return;
  auto& im = *impl_;
  auto p = std::make_unique<physics_detail::Joint>();
  p->cj = &j;
  p->id = im.nextId++;
  j.world_ = this;
  j.joint_ = p.get();
  im.joints.push_back(std::move(p));
  im.dirty = true;
}

void PhysicsWorld::remove(ConfigurableJoint& j) {
  if (j.world_ != this || !j.joint_) return;
  auto& im = *impl_;
  im.removeJointConstraint(*j.joint_);
  physics_detail::Joint* p = j.joint_;
  std::erase_if(im.joints, [&](auto& q) { return q.get() == p; });
  j.world_ = nullptr;
  j.joint_ = nullptr;
}

}  // namespace platform
