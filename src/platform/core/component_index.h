#pragma once
// The components of one type in the live tree (the active scene, then the survivors), in
// tree order: roots in order, depth first, a node's components before its children's.
// Objects inactive in the hierarchy and objects or components waiting for destruction are
// left out. The list is walked again only when the tree's shape has changed since
// (Engine::treeRevision), so a system that looks for its components every frame pays one
// walk per change rather than one per frame. Enabled flags are the caller's to read:
// switching a component on or off does not change the tree.

#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"

namespace platform {

template <class T>
class ComponentIndex {
 public:
  const std::vector<T*>& get(Engine& engine) {
    if (revision_ != engine.treeRevision()) {
      revision_ = engine.treeRevision();
      items_.clear();
      SceneManager& sm = engine.scenes();
      if (Scene* s = sm.activeScene())
        for (const auto& r : s->roots()) walk(*r);
      for (const auto& r : sm.survivors().roots()) walk(*r);
    }
    return items_;
  }

 private:
  void walk(const Node& n) {
    if (!n.activeSelf() || n.pendingDestroy()) return;
    for (const auto& c : n.components())
      if (!c->pendingDestroy())
        if (auto* t = dynamic_cast<T*>(c.get())) items_.push_back(t);
    for (const auto& ch : n.children()) walk(*ch);
  }

  uint64_t revision_ = 0;  // the engine's revisions start at 1
  std::vector<T*> items_;
};

}  // namespace platform
