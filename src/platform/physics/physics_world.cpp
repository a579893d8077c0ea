/*
 * Runs the Bullet simulation for the physics service and keeps the scene's nodes and the simulated
 * bodies in agreement. A step first syncs: pending shapes, bodies and joints are built, and poses
 * changed by code go into Bullet. The forces collected in the components and those of the wheels
 * are applied next, Bullet advances once, the new poses are written into the nodes, and contacts
 * are dispatched last. A Body remembers the pose last exchanged with its node, which is how sync
 * tells a move by code from the simulation's own, and the pose before it, from which drawPose
 * blends.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/physics/bullet_world.h"

namespace platform {
namespace physics_detail {

namespace {

// Two touching colliders use the average of their materials, as the usual engine does.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return 0.5f * (a->getFriction() + b->getFriction());
}
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return 0.5f * (a->getRestitution() + b->getRestitution());
}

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
    // The null test matters: two colliders without a body both give null here and must not count
    // as parts of one body.
    if (ba && ba == bb) return false;
    return !(matrix[layerOf(a)] & (1u << layerOf(b)));
  }
};

}  // namespace

// Drag and the angular velocity limit act after the solver and before the positions move,
// so the positions integrate the damped velocity: v *= 1 / (1 + drag dt).
void DynamicsWorld::integrateTransforms(btScalar dt) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* rb = m_nonStaticRigidBodies[i];
    const Owner* o = ownerOf(rb);
    if (!o || !o->body || rb->isStaticOrKinematicObject()) continue;
    const RigidBody& c = *o->body->rb;
    float d = std::max(0.0f, c.drag), ad = std::max(0.0f, c.angularDrag);
    // With drag 2 and dt 0.02 the factor is 1 / 1.04, so 10 m/s becomes about 9.62 m/s. The
    // divisor is never below 1, so large drag cannot reverse the motion.
    btVector3 v = rb->getLinearVelocity() * (1.0f / (1.0f + d * dt));
    btVector3 w = rb->getAngularVelocity() * (1.0f / (1.0f + ad * dt));
    float maxW = c.maxAngularVelocity > 0 ? c.maxAngularVelocity : 0.0f;
    float wl = w.length();
    // Shortens the vector and keeps its axis: 14 rad/s under a limit of 7 is halved. A limit of 0
    // or less stops the spin, and the strict comparison keeps a zero w out of the division.
    if (wl > maxW) w *= maxW / wl;
    rb->setLinearVelocity(v);
    rb->setAngularVelocity(w);
  }
  btDiscreteDynamicsWorld::integrateTransforms(dt);
}

WorldImpl::WorldImpl(PhysicsWorld& a) : api(a) {
  gCalculateCombinedFrictionCallback = &averageFriction;
  gCalculateCombinedRestitutionCallback = &averageRestitution;
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  // The filter reads ignoreMatrix through a pointer, so later changes to the matrix need no new
  // filter.
  filter = std::make_unique<Filter>(ignoreMatrix);
  world->getPairCache()->setOverlapFilterCallback(filter.get());
  world->setGravity(btVector3(0, 0, 0));  // each body carries its own (useGravity)
  world->getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
  // Static objects keep their bounds until they are moved (updateSingleAabb then).
  world->setForceUpdateAllAabbs(false);
}

// Components can outlive the world, so their back pointers are cleared and their last velocities
// saved; later calls on them use their own fields. Constraints go first because they refer to the
// bodies.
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

// Bullet places a body by its centre of mass, a node by its origin. With com (0, -0.5, 0) and no
// rotation, a Bullet origin at y = 1 gives a node at y = 1.5; comTransform goes the other way.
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
      // A requested move wins over the node's pose, each part by itself: movePosition alone keeps
      // the node's rotation.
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
    // Bullet stores gravity as a force worked out from the body's mass at the time of the call, so
    // it is set again at each sync, after the body fields. A change of useGravity or api.gravity
    // counts from then on.
    btVector3 g = rb.useGravity && !rb.isKinematic ? toBt(api.gravity) : btVector3(0, 0, 0);
    b.body->setGravity(g);
    // Triggers on the body follow it.
    if (!b.triggers.empty()) {
      // Trigger offsets are relative to the node's origin, so this uses the node pose and not
      // Bullet's centre-of-mass transform.
      btTransform nt(toBt(b.nodeRot), toBt(b.nodePos));
      for (Shape* s : b.triggers)
        if (s->object) s->object->setWorldTransform(nt * s->local);
    }
  }
  // Static colliders moved by code. Most never move: the pose stamp tells without working
  // out a world pose for each of them every step.
  for (auto& sp : shapes) {
    Shape& s = *sp;
    if (!s.object || s.body || s.heightfield) continue;
    Node& n = s.collider->node();
    const uint64_t stamp = n.worldPoseStamp();
    if (stamp == s.staticStamp) continue;
    s.staticStamp = stamp;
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
    // Cleared only after updateWheels, which reads force_ for the acceleration the tyres must hold
    // against. Kinematic bodies drop theirs too, so nothing is saved up for when they turn
    // dynamic.
    rb.force_ = {};
    rb.torque_ = {};
  }
  world->getSolverInfo().m_numIterations = std::clamp(api.solverIterations, 1, 100);
  // With zero as the substep limit Bullet takes one step of exactly dt, and neither splits it nor
  // carries a remainder over.
  world->stepSimulation(dt, 0, dt);
  writeBack();
  // Bullet works out the bounds before it moves the bodies, so they are brought up to the final
  // poses here, before contacts are dispatched.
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

}  // namespace physics_detail

using physics_detail::toBt;
using physics_detail::toVec;

// ---- PhysicsWorld ---------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<physics_detail::WorldImpl>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  auto& m = impl_->ignoreMatrix;
  if (ignore) {
    // Both rows are set, so the filter can look at just one, whichever order the pair comes in:
    // for layers 3 and 5, row 3 gets bit 5 and row 5 gets bit 3.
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
  // Before the first step there is nothing to blend, so the answer is 1, the latest pose. Later, a
  // game clock 0.005 s past stepClock with a step of 0.02 s gives 0.25.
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
  // Takes the node's pose relative to the simulated body and rebuilds it on the blended one. If
  // the body went from x = 0 to 1 and a is 0.25, a child at x = 3 is drawn at 2.25.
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

}  // namespace platform
