// Shapes: the Bullet geometry of each collider kind, and where a collider goes (into its
// body's compound, or into the world as a static collider or a trigger).

#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/physics/bullet_world.h"

namespace platform {
namespace physics_detail {

namespace {

// Builds the Bullet geometry of colliders and decides where each one lives. Adding a collider
// registers a Shape and marks the world dirty; placeShape finds its body, has the geometry built,
// and then either leaves it to the body's compound or gives it a collision object of its own.
// Volume and inertia per unit of mass are worked out along with the geometry. Removal takes the
// shape off the lists before its body is rebuilt. The mesh volume here sums signed tetrahedra from
// the origin, so a closed, consistently wound mesh gives its enclosed volume wherever it lies.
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

// s.shape stays null for wheels, empty meshes and unusable heightfields, so callers must check it.
void WorldImpl::buildShapeGeometry(Shape& s, bool dynamicBody) {
  // Retired instead of destroyed, since a body's compound may still point at the old shape until
  // it is rebuilt.
  if (s.shape) graveyard.push_back(std::move(s.shape));
  if (s.meshData) meshGraveyard.push_back(std::move(s.meshData));
  s.volume = 0;
  s.unitInertia = btVector3(0, 0, 0);
  Collider& c = *s.collider;
  if (s.wheel) return;
  // Absolute scale, so a mirrored node still gives positive sizes.
  Vec3 sc = absVec(c.node().lossyScale());
  if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
    Vec3 e = absVec(scale(box->size, sc));
    // A minimum thickness keeps a flat box from having zero volume.
    e = {std::max(e.x, 1e-4f), std::max(e.y, 1e-4f), std::max(e.z, 1e-4f)};
    s.shape = std::make_unique<btBoxShape>(toBt(e * 0.5f));
    s.volume = e.x * e.y * e.z;
    // Inertia of a solid box of mass 1: edges 1, 2 and 3 give (13, 10, 5) / 12.
    s.unitInertia = btVector3(e.y * e.y + e.z * e.z, e.x * e.x + e.z * e.z, e.x * e.x + e.y * e.y) / 12.0f;
  } else if (auto* sp = dynamic_cast<SphereCollider*>(&c)) {
    // A sphere cannot be stretched, so the largest scale wins: radius 0.5 under scale (1, 2, 3)
    // becomes 1.5.
    float r = std::max(1e-4f, std::fabs(sp->radius) * maxComp(sc));
    s.shape = std::make_unique<btSphereShape>(r);
    s.volume = 4.0f / 3.0f * kPi * r * r * r;
    s.unitInertia = btVector3(1, 1, 1) * (0.4f * r * r);
  } else if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
    int axis = std::clamp(cap->direction, 0, 2);
    float across = axis == 0 ? std::max(sc.y, sc.z) : (axis == 1 ? std::max(sc.x, sc.z) : std::max(sc.x, sc.y));
    float r = std::max(1e-4f, std::fabs(cap->radius) * across);
    // Bullet's capsule height excludes the round ends. Height 2 with radius 0.5 leaves 1; height
    // 0.8 with the same radius leaves 0, which is a plain sphere.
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
    // The terms in h beside the sphere's 0.4 r² account for the two half balls sitting at the
    // cylinder's ends. At h = 0 both axial and trans reduce to 0.4 r².
    float trans = mc * (h * h / 12 + r * r / 4) + ms * (0.4f * r * r + h * h / 4 + 3 * h * r / 8);
    btVector3 in(trans, trans, trans);
    in[axis] = axial;
    s.unitInertia = in;
  } else if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
    s.meshVertices.clear();
    s.meshIndices.clear();
    for (Vec3 v : mesh->vertices) {
      // Signed scale here, unlike the other kinds, so a mirrored node really mirrors the mesh.
      Vec3 w = scale(v, c.node().lossyScale());
      s.meshVertices.insert(s.meshVertices.end(), {w.x, w.y, w.z});
    }
    uint32_t n = uint32_t(mesh->vertices.size());
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], d = mesh->indices[i + 2];
      // Drops triangles that repeat a vertex or index past the vertex array, which Bullet would
      // otherwise read out of bounds.
      if (a >= n || b >= n || d >= n || a == b || b == d || a == d) continue;
      s.meshIndices.insert(s.meshIndices.end(), {int(a), int(b), int(d)});
    }
    // Bullet's triangle mesh shape is meant for objects that are not simulated dynamically, so a
    // dynamic body gets the convex hull instead.
    if (dynamicBody) {
      if (n == 0) return;
      auto hull = std::make_unique<btConvexHullShape>(s.meshVertices.data(), int(n), int(3 * sizeof(btScalar)));
      hull->optimizeConvexHull();
      btVector3 mn, mx;
      hull->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 e = mx - mn;
      float vol = signedMeshVolume(s.meshVertices, s.meshIndices);
      // Volume comes from the triangles, so hollows in the mesh are not counted. If they enclose
      // nothing, as in a flat mesh, the bounding box stands in; inertia always uses that box.
      s.volume = vol > 0 ? vol : e.x() * e.y() * e.z();
      s.unitInertia =
          btVector3(e.y() * e.y() + e.z() * e.z(), e.x() * e.x() + e.z() * e.z(), e.x() * e.x() + e.y() * e.y()) /
          12.0f;
      s.shape = std::move(hull);
    } else {
      if (s.meshIndices.empty()) return;
      // Bullet keeps pointers into meshIndices and meshVertices, so neither vector may be altered
      // while this shape is in use.
      s.meshData = std::make_unique<btTriangleIndexVertexArray>(int(s.meshIndices.size() / 3), s.meshIndices.data(),
                                                                int(3 * sizeof(int)), int(n), s.meshVertices.data(),
                                                                int(3 * sizeof(btScalar)));
      s.shape = std::make_unique<btBvhTriangleMeshShape>(s.meshData.get(), true);
    }
  } else if (auto* terrain = dynamic_cast<TerrainCollider*>(&c)) {
    // Bullet reads the height samples in place, so the shape holds on to the heightfield they
    // belong to.
    s.heightfield = terrain->heightfield;
    const Heightfield* hf = s.heightfield.get();
    if (!hf || hf->countX < 2 || hf->countZ < 2 || hf->sizeX <= 0 || hf->sizeZ <= 0 ||
        hf->heights.size() != size_t(hf->countX) * size_t(hf->countZ))
      return;
    float lo = hf->heights[0], hi = hf->heights[0];
    for (float h : hf->heights) {
      // A single sample that is not finite rejects the whole terrain, as it would spoil the height
      // range passed to Bullet.
      if (!std::isfinite(h)) return;
      lo = std::min(lo, h);
      hi = std::max(hi, h);
    }
    auto shape =
        std::make_unique<btHeightfieldTerrainShape>(hf->countX, hf->countZ, hf->heights.data(), lo, hi, 1, false);
    // Bullet spaces the samples 1 apart, so x and z are scaled to the cell size; heights are used
    // as they are.
    shape->setLocalScaling(btVector3(hf->cellX(), 1, hf->cellZ()));
    s.shape = std::move(shape);
  }
}

// Attaches a collider to its body (or makes it static) and builds what it needs.
void WorldImpl::placeShape(Shape& s) {
  Collider& c = *s.collider;
  Body* want = findBody(c.node());
  // Only a change of body leads to a new placement. For other changes, such as isTrigger, to take
  // effect, placed has to be cleared first.
  if (s.placed && want == s.body) return;
  if (s.object) {
    world->removeCollisionObject(s.object.get());
    s.object.reset();
  }
  // The old body's compound may still contain this shape, so that body is marked as well as the
  // new one.
  if (s.body) s.body->shapesDirty = true;
  s.body = want;
  s.placed = true;
  s.trigger = c.isTrigger && !s.wheel;
  if (want) want->shapesDirty = true;
  // Shapes on kinematic bodies and triggers do not count as dynamic, so their meshes keep the
  // exact triangles.
  bool dynamicBody = want && !want->rb->isKinematic && !s.trigger;
  buildShapeGeometry(s, dynamicBody);
  if (s.wheel || !s.shape) return;
  if (want && !s.trigger) return;  // a child of the body's compound

  // An object of its own: a static collider or a trigger (which follows its body, if any).
  s.object = std::make_unique<btCollisionObject>();
  s.object->setCollisionShape(s.shape.get());
  // A Bullet object has a single friction value here, so the larger of the two is used.
  s.object->setFriction(std::max(c.material.dynamicFriction, c.material.staticFriction));
  s.object->setRestitution(std::clamp(c.material.bounciness, 0.0f, 1.0f));
  s.owner = Owner{nullptr, &s, s.id, &c.node()};
  // Lets contacts and ray casts get from the Bullet object back to the collider. The owner lives
  // inside the Shape, so the Shape must not move in memory while the object exists.
  s.object->setUserPointer(&s.owner);
  btTransform t;
  if (auto* terrain = dynamic_cast<TerrainCollider*>(&c); terrain && s.heightfield) {
    const Heightfield& hf = *s.heightfield;
    float lo = *std::min_element(hf.heights.begin(), hf.heights.end());
    float hi = *std::max_element(hf.heights.begin(), hf.heights.end());
    // Bullet centres a heightfield on the middle of its bounds, not on its corner. Heights from 2
    // to 6 with an origin at y = 0 put the object at y = 4.
    t = btTransform(btQuaternion::getIdentity(),
                    toBt(hf.origin + Vec3{hf.sizeX * 0.5f, (lo + hi) * 0.5f, hf.sizeZ * 0.5f}));
    s.local = t;
  } else {
    // Records the pose used for this placement, against which a later move of the node can be
    // noticed.
    s.staticPos = c.node().position();
    s.staticRot = c.node().rotation();
    s.staticStamp = c.node().worldPoseStamp();
    Vec3 centre = c.node().transformPoint(c.center);
    t = btTransform(toBt(s.staticRot), toBt(centre));
    s.local = t;
  }
  int group, mask;
  if (s.trigger) {
    // Without contact response Bullet still fills manifolds, which dispatchContacts reads, but
    // pushes nothing apart.
    s.object->setCollisionFlags(s.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
    s.object->setActivationState(DISABLE_DEACTIVATION);
    group = btBroadphaseProxy::SensorTrigger;
    // Triggers are not in this mask, so two of them never pair up.
    mask = btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::KinematicFilter;
    if (want) {
      // A trigger carried by a body can move onto static colliders, so it has to pair with them
      // too.
      mask |= btBroadphaseProxy::StaticFilter;
      // Pose relative to the body node, followed every step.
      Node& bn = want->rb->node();
      // The offset is taken between world positions, so it already includes scale. With an
      // unrotated body at (5,0,0), a centre at (5,0,2) gives a local offset of (0,0,2).
      Quat inv = bn.rotation().inverse();
      s.local =
          btTransform(toBt(inv * c.node().rotation()), toBt(inv * (c.node().transformPoint(c.center) - bn.position())));
      t = btTransform(toBt(bn.rotation()), toBt(bn.position())) * s.local;
    }
  } else {
    s.object->setCollisionFlags(s.object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    group = btBroadphaseProxy::StaticFilter;
    // Clears the static bit from the full mask, so static colliders are never paired with each
    // other.
    mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
  }
  // Must precede adding the object, because Bullet computes its initial bounds from this
  // transform.
  s.object->setWorldTransform(t);
  world->addCollisionObject(s.object.get(), group, mask);
  // A static collider sleeps: Bullet then leaves its bounds alone every step (the world does
  // not force updates of them all), and sync() refreshes them when code moves the node.
  // Contacts need only one side awake, so a moving body still meets it.
  if (!s.trigger) s.object->setActivationState(ISLAND_SLEEPING);
}

}  // namespace physics_detail

using physics_detail::toBt;
using physics_detail::toVec;

void PhysicsWorld::add(Collider& c) {
  if (c.world_) return;
  auto& im = *impl_;
  if (!im.engine) im.engine = &c.node().engine();
  auto s = std::make_unique<physics_detail::Shape>();
  s->collider = &c;
  // Colliders and joints draw from the same counter, so their ids do not collide.
  s->id = im.nextId++;
  s->wheel = dynamic_cast<WheelCollider*>(&c) != nullptr;
  c.world_ = this;
  c.shape_ = s.get();
  // Event dispatch looks shapes up by id here; once the entry is erased, pending events for this
  // collider are skipped.
  im.liveShapes[s->id] = s.get();
  im.shapes.push_back(std::move(s));
  im.dirty = true;
}

void PhysicsWorld::remove(Collider& c) {
  if (c.world_ != this || !c.shape_) return;
  auto& im = *impl_;
  physics_detail::Shape* s = c.shape_;
  // The object has to leave the world before it is freed, or Bullet would keep a dangling pointer.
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
  // The local owner keeps the shape alive until the function returns, past the rebuild below,
  // while the shapes list no longer contains it.
  auto owned = std::move(*std::find_if(im.shapes.begin(), im.shapes.end(), [&](auto& p) { return p.get() == s; }));
  std::erase_if(im.shapes, [](auto& p) { return !p; });
  // A body that already exists in Bullet is rebuilt at once; otherwise marking it is enough, as
  // there is no Bullet body to update yet.
  if (b && b->body)
    im.rebuildBody(*b);
  else if (b)
    b->shapesDirty = true;
}

}  // namespace platform
