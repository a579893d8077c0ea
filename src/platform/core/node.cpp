/*
 * Keeps the scene tree: ownership links, activation and poses. A node stores only its local pose;
 * world positions, rotations and scales are worked out on demand by walking up the parents, so
 * moving a parent needs no update below it. Children are owned through unique_ptr, while the
 * parent and scene pointers are plain back links that must change together with that ownership.
 * Structural edits report to the engine with touchTree, and pose edits take a new stamp through
 * touchPose.
 */
#include "platform/core/node.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/core/engine_internals.h"
#include "platform/core/scene.h"

namespace platform {

namespace layers {
namespace {
constexpr std::array<std::string_view, 32> kNames = {
    "Default", "TransparentFX", "Ignore Raycast", "",        "Water",      "UI", "",
    "",        "Bike",          "Ragdoll",        "Terrain", "RemoteRider", "Ghost"};
}
int nameToLayer(std::string_view name) {
  // Without this an empty name would match the first unnamed slot and return 3.
  if (name.empty()) return -1;
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return int(i);
  return -1;
}
}  // namespace layers

// Does nothing for a node already marked destroyed: that release raised the slot's generation, so
// refId_ no longer matches.
Node::~Node() { ref_slots::release(refId_); }

Engine& Node::engine() const { return scene_->engine(); }

Node* Node::child(int index) const {
  return index >= 0 && index < int(children_.size()) ? children_[size_t(index)].get() : nullptr;
}

Node& Node::addChild(std::string childName) {
  auto n = std::unique_ptr<Node>(new Node(std::move(childName)));
  n->parent_ = this;
  n->scene_ = scene_;
  // The layer is copied once, here; a later change of the parent's layer does not reach the child.
  n->layer = layer;
  Node& ref = *n;
  children_.push_back(std::move(n));
  if (scene_) EngineInternals::touchTree(engine());
  return ref;
}

void Node::setSceneRecursive(Scene* s) {
  scene_ = s;
  for (auto& c : children_) c->setSceneRecursive(s);
}

bool Node::isChildOf(const Node& ancestor) const {
  // Starts at the parent, so a node is not its own child; setParent therefore tests for itself
  // separately.
  for (const Node* n = parent_; n; n = n->parent_)
    if (n == &ancestor) return true;
  return false;
}

void Node::setParent(Node* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // A node under itself (or under one of its own children) is refused and the tree stays as
  // it was, in every build: a soft failure at the edge, as the tree's callers are told.
  if (newParent == this || (newParent && newParent->isChildOf(*this))) return;
  if (scene_) EngineInternals::touchTree(engine());
  // The world pose and active state must be read before the unlinking, as they depend on the old
  // parents.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  bool wasActive = activeInHierarchy();
  std::unique_ptr<Node> self;
  if (parent_) {
    auto& list = parent_->children_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
    // Ownership leaves the list before the erase, which would otherwise delete this node in the
    // middle of its own method.
    self = std::move(*it);
    list.erase(it);
  } else {
    // A node without a parent must be a root of a scene, as scene_ is used unchecked here.
    self = scene_->takeRoot(*this);
  }
  parent_ = newParent;
  if (newParent) {
    setSceneRecursive(newParent->scene_);
    newParent->children_.push_back(std::move(self));
  } else {
    scene_->adoptRoot(std::move(self));
  }
  if (worldPositionStays) {
    setPosition(wp);
    setRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::one();
    // Local scale is the old world scale divided by the parent's, axis by axis: 2 under a parent
    // of 4 becomes 0.5. An axis where the parent is 0 keeps the world value instead of dividing by
    // zero.
    localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
  }
  touchPose();  // a new parent is a new world pose, even with the local one kept
  if (wasActive != activeInHierarchy() && scene_) EngineInternals::refreshActivation(engine(), *this);
}

// Takes the first child that matches at each level and never backtracks, so a later sibling of the
// same name is not tried. An empty path gives this node, and inactive nodes are found too.
Node* Node::find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Node* next = nullptr;
    for (auto& c : cur->children_)
      if (c->name == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Node*>(cur);
}

Node* Node::findDeep(std::string_view n) {
  if (name == n) return this;
  for (auto& c : children_)
    if (Node* f = c->findDeep(n)) return f;
  return nullptr;
}

std::string Node::path() const { return parent_ ? parent_->path() + "/" + name : name; }

bool Node::activeInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->activeSelf_) return false;
  return true;
}

void Node::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (scene_) {
    EngineInternals::touchTree(engine());
    EngineInternals::refreshActivation(engine(), *this);
  }
}

Vec3 Node::position() const { return parent_ ? parent_->transformPoint(localPosition_) : localPosition_; }

Vec3 Node::transformPoint(Vec3 p) const {
  // Scale, then rotation, then translation: with position 1, scale 2 and no rotation, 3 on an axis
  // becomes 7. inverseTransformPoint undoes this in reverse, (7 - 1) / 2 = 3.
  const Vec3 q = localPosition_ + localRotation_ * scale(localScale_, p);
  return parent_ ? parent_->transformPoint(q) : q;
}

Vec3 Node::inverseTransformPoint(Vec3 p) const {
  // A chain with a (nearly) zero scale has no inverse: worldToLocal() then gives the identity.
  float det = 1;
  for (const Node* n = this; n; n = n->parent_) det *= n->localScale_.x * n->localScale_.y * n->localScale_.z;
  // Written as a negated >= so that a NaN product takes this branch as well.
  if (!(std::fabs(det) >= 1e-20f)) return worldToLocal().transformPoint(p);
  const Vec3 q = parent_ ? parent_->inverseTransformPoint(p) : p;
  const Vec3 r = localRotation_.inverse() * (q - localPosition_);
  return {r.x / localScale_.x, r.y / localScale_.y, r.z / localScale_.z};
}

Quat Node::rotation() const {
  // Local rotations are unit quaternions (normalised when set), so their product is one too.
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

// Multiplies axis by axis and ignores rotations between the levels, so a skew from an unevenly
// scaled, rotated parent is not represented.
Vec3 Node::lossyScale() const { return parent_ ? scale(parent_->lossyScale(), localScale_) : localScale_; }

// Stamps come from one engine-wide counter because worldPoseStamp() takes the maximum up the
// chain; with separate counters a parent's larger stamp could hide a child's change. Outside a
// scene there is no engine to ask, so the node counts on by itself.
void Node::touchPose() { poseStamp_ = scene_ ? EngineInternals::nextPoseStamp(engine()) : poseStamp_ + 1; }

void Node::setPosition(Vec3 p) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
  touchPose();
}

void Node::setRotation(Quat q) {
  // Normalising the result stops rounding errors from building up and keeps the unit length that
  // rotation() relies on.
  localRotation_ = parent_ ? (parent_->rotation().inverse() * q.normalized()).normalized() : q.normalized();
  touchPose();
}

Mat4 Node::localToWorld() const {
  Mat4 local = Mat4::trs(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorld() * local : local;
}

void Node::translate(Vec3 delta, Space space) {
  // Only the rotation is applied, not the scale, so a Self move of 1 covers one world unit even on
  // a scaled node.
  if (space == Space::Self) delta = rotation() * delta;
  setPosition(position() + delta);
}

void Node::rotate(Vec3 eulers, Space space) {
  Quat r = Quat::euler(eulers);
  if (space == Space::Self) {
    // Multiplying on the right turns about the node's own axes; the World case multiplies the
    // world rotation on the left.
    localRotation_ = (localRotation_ * r).normalized();
    touchPose();
  } else {
    setRotation(r * rotation());
  }
}

void Node::rotate(Vec3 axis, float degrees, Space space) {
  if (space == Space::Self) {
    localRotation_ = (localRotation_ * Quat::angleAxis(degrees, axis)).normalized();
    touchPose();
  } else {
    setRotation(Quat::angleAxis(degrees, axis) * rotation());
  }
}

void Node::attach(std::unique_ptr<Component> c) {
  c->node_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  if (scene_) EngineInternals::touchTree(engine());
  // Wakes at once only in a live scene outside a build. Components added by a scene builder wait
  // until SceneManager::activate wakes the roots.
  if (scene_ && scene_->live() && !EngineInternals::building(engine()) && activeInHierarchy())
    EngineInternals::wakeTree(engine(), *this);
  (void)ref;
}

}  // namespace platform
