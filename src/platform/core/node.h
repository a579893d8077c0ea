#pragma once
// A node of the scene tree: name, tag, layer, activation, a transform relative to its
// parent, children by index and components.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace platform {

class Scene;
class Engine;

// Named layers 0..31. Unnamed layers have an empty name.
namespace layers {
inline constexpr int Default = 0;
inline constexpr int IgnoreRaycast = 2;
inline constexpr int Water = 4;
inline constexpr int UI = 5;
inline constexpr int Bike = 8;
inline constexpr int Ragdoll = 9;
inline constexpr int RemoteRider = 11;  // the online opponent's bicycle: seen, never touched
inline constexpr int Ghost = 12;        // a best run riding along: drawn only, no collider
// Layer number of a name, -1 when no layer has that name.
int nameToLayer(std::string_view name);
}  // namespace layers

enum class Space { Self, World };

class Node {
 public:
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  std::string name;
  std::string tag = "Untagged";
  int layer = layers::Default;

  // Hierarchy.
  Node* parent() const { return parent_; }
  int childCount() const { return int(children_.size()); }
  Node* child(int index) const;  // nullptr when out of range
  // Creates a child at the end of the children.
  Node& addChild(std::string childName);
  // Moves this node under `newParent` (nullptr: a root of its scene). With
  // worldPositionStays the world pose is kept, else the local one.
  void setParent(Node* newParent, bool worldPositionStays = true);
  // Path lookup below this node, "root/Hips": names separated by '/', each one level.
  Node* find(std::string_view path) const;
  // First descendant (depth first, this node included) with the name.
  Node* findDeep(std::string_view name);
  bool isChildOf(const Node& ancestor) const;
  Scene* scene() const { return scene_; }
  Engine& engine() const;
  std::string path() const;  // "a/b/c" from the root

  // Activation.
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void setActive(bool active);

  // Transform, local.
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalPosition(Vec3 p) {
    localPosition_ = p;
    touchPose();
  }
  void setLocalRotation(Quat q) {
    localRotation_ = q.normalized();
    touchPose();
  }
  void setLocalScale(Vec3 s) {
    localScale_ = s;
    touchPose();
  }
  void setLocalEulerAngles(Vec3 e) {
    localRotation_ = Quat::euler(e);
    touchPose();
  }

  // Transform, world.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  Vec3 lossyScale() const;
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
  void setPositionAndRotation(Vec3 p, Quat q) {
    setPosition(p);
    setRotation(q);
  }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Mat4 localToWorld() const;
  // When the world pose last changed, as a stamp that only grows: the latest of this node's
  // and its parents' pose changes (and moves in the tree). Equal stamps mean an unchanged
  // world pose, so a cache of it (a static collider's place) needs no recomputation.
  uint64_t worldPoseStamp() const {
    uint64_t s = 0;
    for (const Node* n = this; n; n = n->parent_) s = n->poseStamp_ > s ? n->poseStamp_ : s;
    return s;
  }
  Mat4 worldToLocal() const { return localToWorld().inverse(); }
  // Points between this node's space and the world: the same as through localToWorld() and
  // worldToLocal(), walked up the parents one translation, rotation and scale at a time
  // rather than through 4x4 matrices (these run for every wheel every physics step).
  Vec3 transformPoint(Vec3 p) const;
  Vec3 inverseTransformPoint(Vec3 p) const;
  Vec3 transformDirection(Vec3 d) const { return rotation() * d; }
  Vec3 inverseTransformDirection(Vec3 d) const { return rotation().inverse() * d; }
  void translate(Vec3 delta, Space space = Space::Self);
  void rotate(Vec3 eulers, Space space = Space::Self);
  void rotate(Vec3 axis, float degrees, Space space = Space::Self);

  // Components. The node owns them; add returns a reference that lives until destruction.
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (!c->pendingDestroy_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->pendingDestroy_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth first, this node first; inactive objects are skipped unless includeInactive.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (includeInactive || activeInHierarchy())
      if (T* t = getComponent<T>()) return t;
    for (auto& ch : children_)
      if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (T* t = n->getComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }

  bool pendingDestroy() const { return pendingDestroy_; }
  // The slot a Ref<Node> names this node by.
  RefId refId() const { return refId_; }

 private:
  friend class Scene;
  friend class Engine;
  explicit Node(std::string n) : name(std::move(n)), refId_(ref_slots::acquire(this)) {}
  // Destruction is under way: every Ref to this node reads as missing from now.
  void markDestroyed() {
    pendingDestroy_ = true;
    ref_slots::release(refId_);
  }
  void attach(std::unique_ptr<Component> c);
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
      if (!c->pendingDestroy_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->collectInChildren<T>(out, includeInactive);
  }
  void setSceneRecursive(Scene* s);
  // Records a change of the local pose (or of the parent) with a fresh stamp of the engine.
  void touchPose();

  Scene* scene_ = nullptr;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  bool activeSelf_ = true;
  bool pendingDestroy_ = false;
  uint64_t poseStamp_ = 0;
  RefId refId_;
};

}  // namespace platform
