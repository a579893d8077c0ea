// Bodies and their mass: the compound a body is built from, centre of mass and inertia from
// its colliders, the fields pushed into Bullet, and moving a body by code.

#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/physics/bullet_world.h"

namespace platform {
namespace physics_detail {

// Shares the body's mass among its solids by volume, as if all had one density, and writes only
// the auto fields; rebuildBody decides whether values set by code replace them. With mass 8,
// volumes 1 and 3 get 2 and 6 kg; if they sit at x = 0 and x = 4, the centre is at x = 3.
void WorldImpl::computeMassProperties(Body& b) {
  float total = 0;
  for (Shape* s : b.solids) total += s->volume;
  float mass = b.rb->mass > 0 ? b.rb->mass : 1e-3f;
  // Covers a body with only wheels or triggers, and keeps the divisions by total below from
  // dividing by zero.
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
    // In the example above the offsets are x = -3 and x = 1, so the y and z diagonals gain 2 * 9 +
    // 6 * 1 = 24 while x gains nothing.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) in[i][j] += m * ((i == j ? oo : 0.0f) - o[i] * o[j]);
    sum = btMatrix3x3(sum[0] + in[0], sum[1] + in[1], sum[2] + in[2]);
  }
  b.autoCom = toVec(com);
  // Bullet takes a zero inertia to mean an axis that cannot turn, so each axis keeps a small
  // positive value.
  b.autoInertia = {std::max(sum[0][0], 1e-6f), std::max(sum[1][1], 1e-6f), std::max(sum[2][2], 1e-6f)};
}

// Works on a temporary Body that is never registered, filled the way rebuildBody fills a real one,
// so both share computeMassProperties. The results are the automatic values, even when code has
// set its own. The temp vector owns the shapes that b.solids points to and must outlive the
// computation.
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
    // Skipping a node here or on the next line skips its whole subtree, because its children are
    // never pushed.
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
    // Pushed in reverse so that child 0 is popped first and the tree is walked in child order.
    for (int i = n->childCount() - 1; i >= 0; --i) stack.push_back(n->child(i));
  }
  computeMassProperties(b);
  com = b.autoCom;
  inertia = b.autoInertia;
}

// Gathers the body's shapes again, derives mass from them, then swaps the collision shape while
// the body is out of the world. It serves both the first build and later ones; the btRigidBody
// itself is kept, so its address stays the same.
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
    // The collider's centre goes to world space with the node's scale applied, then back into the
    // body's axes by rotation alone, so local holds metres without scale.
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
  // Once built, Bullet holds the current velocities; before that, the ones stored in the RigidBody
  // are the starting values.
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
    // Bullet puts a body's origin at its centre of mass, so children move by -com. With com (0, 1,
    // 0), a child at (0, 1.5, 0) in the node frame lands at (0, 0.5, 0).
    btTransform shift(btQuaternion::getIdentity(), -toBt(b.com));
    for (Shape* s : b.solids) compound->addChildShape(shift * s->local, s->shape.get());
    shape = std::move(compound);
  }
  if (!b.body) {
    // Mass and inertia are placeholders here; applyBodyFields sets the real ones before the body
    // enters the world.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape.get(), btVector3(1, 1, 1));
    b.body = std::make_unique<btRigidBody>(info);
    b.owner = Owner{&b, nullptr, b.id, &bn};
    b.body->setUserPointer(&b.owner);
    // Without this flag, addRigidBody would give the body the world's gravity.
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.body->setSleepingThresholds(0.05f, 0.05f);
    b.nodePos = b.prevPos = pos;
    b.nodeRot = b.prevRot = rot;
  } else {
    b.body->setCollisionShape(shape.get());
  }
  // This frees the previous compound, so it must come after the body has been pointed at the new
  // shape.
  b.compound = std::move(shape);
  // A body has one friction and one restitution for its whole compound, and the first solid
  // supplies them.
  if (!b.solids.empty()) {
    Collider& first = *b.solids.front()->collider;
    b.body->setFriction(std::max(first.material.dynamicFriction, first.material.staticFriction));
    b.body->setRestitution(std::clamp(first.material.bounciness, 0.0f, 1.0f));
  }
  btTransform t = comTransform(b, pos, rot);
  b.body->setWorldTransform(t);
  b.body->setInterpolationWorldTransform(t);
  b.mass = -1;  // push every field again
  // Forcing also keeps applyBodyFields from removing or adding the body, which is out of the world
  // until addBodyToWorld below.
  applyBodyFields(b, true);
  b.body->setLinearVelocity(toBt(v));
  b.body->setAngularVelocity(toBt(w));
  addBodyToWorld(b);
  refreshJointFrames(b);
}

// Expects a body that is not in the world. Group and mask are fixed on entry, so a change of
// isKinematic needs a removal and a new call.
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
  // Bullet treats zero mass as immovable, so a zero, negative or non-finite mass becomes a gram.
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
    // The world-space tensor is derived from the mass properties just set and would otherwise be
    // stale.
    body.updateInertiaTensor();
    b.mass = mass;
    b.appliedInertia = b.inertia;
    b.kinematic = rb.isKinematic;
    b.useGravity = !rb.useGravity;  // force the gravity update below
  }
  if (force || rb.constraints != b.constraints) {
    // A set bit turns its axis factor to 0, which blocks motion there: FreezePositionY alone gives
    // the linear factor (1, 0, 1).
    uint32_t f = rb.constraints;
    body.setLinearFactor(btVector3(f & constraints::FreezePositionX ? 0 : 1, f & constraints::FreezePositionY ? 0 : 1,
                                   f & constraints::FreezePositionZ ? 0 : 1));
    body.setAngularFactor(btVector3(f & constraints::FreezeRotationX ? 0 : 1, f & constraints::FreezeRotationY ? 0 : 1,
                                    f & constraints::FreezeRotationZ ? 0 : 1));
    b.constraints = f;
  }
  if (kinChanged && !force) addBodyToWorld(b);
}

// Moves the centre of mass while the node stays where it is: the children, the Bullet transform
// and the joint frames all shift to match the new origin.
void WorldImpl::setCenterOfMass(Body& b, Vec3 com) {
  if (com == b.com) return;
  // Must be read before b.com changes, because the node pose is worked out from the centre-of-mass
  // transform using it.
  btTransform node = nodeTransform(b);
  btVector3 w = b.body->getAngularVelocity();
  btVector3 oldWorld = b.body->getWorldTransform().getOrigin();
  b.com = com;
  if (b.compound->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    auto* compound = static_cast<btCompoundShape*>(b.compound.get());
    btTransform shift(btQuaternion::getIdentity(), -toBt(com));
    // Child i matches solids[i] because rebuildBody added them in that order. The false puts off
    // the bounds update to the single call after the loop.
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

// Sets the pose at once and leaves the velocities alone. The bounding box is refreshed only for a
// body that has a broadphase handle, that is, one in the world.
void WorldImpl::teleport(Body& b, Vec3 pos, Quat rot) {
  btTransform t = comTransform(b, pos, rot.normalized());
  b.body->setWorldTransform(t);
  b.body->setInterpolationWorldTransform(t);
  if (b.body->getBroadphaseHandle()) world->updateSingleAabb(b.body.get());
  b.body->activate(true);
}

}  // namespace physics_detail

using physics_detail::toBt;
using physics_detail::toVec;

// Only registers the body; rebuildBody creates the Bullet object later. A body that already has a
// world is left as it is.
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
  // Constraints refer to the Bullet body, so they go before it does.
  for (auto& j : im.joints)
    if (j->a == b || j->b == b) im.removeJointConstraint(*j);
  if (b->body) {
    // Kept in the component so that a later add and rebuild starts with the same motion.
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
  // Destroys the Body and its btRigidBody, so shapes, maps and pairs that refer to it are cleared
  // first.
  std::erase_if(im.bodies, [&](auto& p) { return p.get() == b; });
  rb.world_ = nullptr;
  rb.body_ = nullptr;
  im.dirty = true;
}

}  // namespace platform
