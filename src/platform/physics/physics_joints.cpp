// Joints: a ConfigurableJoint as a Bullet 6-DOF spring constraint, its frames, limits, drives
// and target rotation.

#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/physics/bullet_world.h"

namespace platform {
namespace physics_detail {

// Realises each ConfigurableJoint as a Bullet 6-DOF spring constraint and carries later changes of
// its settings over to it. Adding a joint only registers a record and marks the world dirty;
// buildJoint makes the constraint once the bodies exist in Bullet, and updateJoint writes limits
// and drives when they differ from those last applied. frameA and frameB are kept relative to the
// body nodes and shifted by the centre of mass when given to Bullet, so they can be reissued if
// that centre moves. On removal the constraint leaves the world before it is destroyed.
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
  // z is perpendicular to both axes and y is then recomputed from z and x, so secondaryAxis need
  // not be exactly perpendicular to axis.
  btVector3 z = x.cross(y);
  // A secondary axis that is zero or parallel to x gives no plane, so a helper axis replaces it.
  // With x = (0,1,0) the Z axis is used, giving z = (1,0,0) and y = (0,0,1).
  if (z.length2() < 1e-12f) z = x.cross(std::fabs(x.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(0, 0, 1));
  z.normalize();
  y = z.cross(x);
  // The constructor takes rows, so this lays the three axes out as columns.
  btMatrix3x3 m(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  Vec3 sc = cj.node().lossyScale();
  // Body transforms carry no scale, so the node's scale is put into the anchor here.
  return btTransform(m, toBt(scale(cj.anchor, sc)));
}
}  // namespace

void WorldImpl::buildJoint(Joint& j) {
  ConfigurableJoint& cj = *j.cj;
  Body* a = nullptr;
  if (auto* rb = cj.node().getComponent<RigidBody>(); rb && rb->body_ && rb->body_->body) a = rb->body_;
  // Without a Bullet body for this node, or for a connected body below, no constraint is made and
  // j.c stays null.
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
  // Frame B is derived from frame A at the current pose, so the two coincide when the joint is
  // built and this pose becomes its zero position.
  j.frameB = b ? nodeTransform(*b).inverse() * worldFrame : worldFrame;
  // Bullet places a body's origin at its centre of mass, while frameA is relative to the node.
  // With com (0,1,0) and an anchor at (0,1.5,0), the frame lands at (0,0.5,0).
  btTransform fa = btTransform(btQuaternion::getIdentity(), -toBt(a->com)) * j.frameA;
  if (b) {
    btTransform fb = btTransform(btQuaternion::getIdentity(), -toBt(b->com)) * j.frameB;
    j.c = std::make_unique<btGeneric6DofSpring2Constraint>(*a->body, *b->body, fa, fb);
  } else {
    // Joined to the world: the fixed body sits at the origin, so its frame is the world frame.
    j.c = std::make_unique<btGeneric6DofSpring2Constraint>(*a->body, btTypedConstraint::getFixedBody(), fa, j.frameB);
  }
  // Bullet's flag disables collisions between the linked bodies, hence the negation.
  world->addConstraint(j.c.get(), !cj.enableCollision);
  // An empty list never equals the current settings, so updateJoint is sure to write them to the
  // new constraint.
  j.applied.clear();
  updateJoint(j);
}

// Reapplies the centre of mass shift to each built joint that has this body at either end, leaving
// the node-relative frames as they are.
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
  // Rounding can push the sine just past 1, for which asin returns NaN.
  float sy = std::clamp(float(m[0][2]), -1.0f, 1.0f);
  return btVector3(std::atan2(-m[1][2], m[2][2]), std::asin(sy), std::atan2(-m[0][1], m[0][0]));
}
// Axes 0 to 2 are linear and 3 to 5 angular. A motion neither Free nor Limited keeps both bounds
// at 0, which locks the axis. Bullet sets three axes at a time, so the current limits are read
// back and only one component is changed.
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
  // Snapshot of the settings used below. A setting added to this method must be listed here too,
  // or changing it alone would go unnoticed.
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
  // Bullet reads a lower limit above the upper one as a free axis, so reversed limits are swapped:
  // 30 and -10 become -10 to 30.
  if (hi < lo) std::swap(lo, hi);
  setRange(c, 3, cj.angularXMotion, lo, hi);
  // The middle axis of the x-y-z order locks up at 90 degrees: keep its limit inside.
  float ly = std::clamp(std::fabs(cj.angularYLimit.limit), 0.0f, 89.0f) * kDeg2Rad;
  setRange(c, 4, cj.angularYMotion, -ly, ly);
  float lz = std::clamp(std::fabs(cj.angularZLimit.limit), 0.0f, 180.0f) * kDeg2Rad;
  setRange(c, 5, cj.angularZMotion, -lz, lz);
  // Bullet has one bounce value per axis, so the larger of the two ends is used.
  c.setBounce(3, std::clamp(std::max(cj.lowAngularXLimit.bounciness, cj.highAngularXLimit.bounciness), 0.0f, 1.0f));
  c.setBounce(4, std::clamp(cj.angularYLimit.bounciness, 0.0f, 1.0f));
  c.setBounce(5, std::clamp(cj.angularZLimit.bounciness, 0.0f, 1.0f));
  // Drives: springs towards the inverse of targetRotation.
  btQuaternion tq = toBt(cj.targetRotation);
  // A zero quaternion cannot be normalised; it counts as no rotation.
  if (tq.length2() < 1e-12f) tq = btQuaternion::getIdentity();
  // A targetRotation of 30 degrees about x gives an equilibrium of -30 degrees on that axis.
  btVector3 target = eulerXYZ(tq.normalized().inverse());
  for (int i = 0; i < 3; ++i) {
    const JointDrive& d = i == 0 ? cj.angularXDrive : cj.angularYZDrive;
    // A damper alone is enough to turn the drive on; its stiffness is then 0.
    bool on = d.positionSpring > 0 || d.positionDamper > 0;
    c.enableSpring(3 + i, on);
    if (on) {
      c.setStiffness(3 + i, std::max(0.0f, d.positionSpring));
      c.setDamping(3 + i, std::max(0.0f, d.positionDamper));
      c.setEquilibriumPoint(3 + i, target[i]);
    }
  }
  // A sleeping body would not react to the new limits or drives.
  j.a->body->activate(true);
  if (j.b) j.b->body->activate(true);
}

}  // namespace physics_detail

using physics_detail::toBt;
using physics_detail::toVec;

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
  // The pointer is copied because erasing the record also frees the object that j.joint_ points
  // to.
  physics_detail::Joint* p = j.joint_;
  std::erase_if(im.joints, [&](auto& q) { return q.get() == p; });
  j.world_ = nullptr;
  j.joint_ = nullptr;
}

}  // namespace platform
