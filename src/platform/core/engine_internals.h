#pragma once
// The engine's internals: waking and activation, building a tree without waking it,
// immediate destruction, and the dispatch of callbacks into behaviours. They keep the
// lifecycle order that behaviours rely on, so only the engine layer (nodes, scenes,
// subsystems), the app and the scene builders reach them, through this header; behaviours
// see only Engine's public surface. scripts/check-includes keeps the game folders out.

#include <memory>

#include "platform/core/engine.h"

namespace platform {

class EngineInternals {
 public:
  // Callbacks into the behaviours on `node`, from the subsystems that detect them.
  static void dispatchTriggerEnter(Engine& e, Node& triggerNode, Collider& other) {
    e.dispatchTriggerEnter(triggerNode, other);
  }
  static void dispatchCollisionEnter(Engine& e, Node& node, const Collision& collision) {
    e.dispatchCollisionEnter(node, collision);
  }
  static void dispatchTap(Engine& e, Node& node) { e.dispatchTap(node); }
  static void dispatchAnimatorIK(Engine& e, Node& node, int layer) { e.dispatchAnimatorIK(node, layer); }

  // Wakes a tree that entered a live scene (creation callbacks, then enabling).
  static void wakeTree(Engine& e, Node& root) { e.wakeTree(root); }
  // A subtree's activation changed: wake it, or tell its components and stop its routines.
  static void refreshActivation(Engine& e, Node& root) { e.refreshActivation(root); }
  // A component's enabled flag changed.
  static void refreshComponent(Engine& e, Component& c) { e.refreshComponent(c); }
  // While building (between begin and end), new objects do not wake; the build wakes them
  // all at once when it ends, in scene order.
  static bool building(const Engine& e) { return e.building(); }
  static void beginBuild(Engine& e) { e.beginBuild(); }
  static void endBuild(Engine& e) { e.endBuild(); }
  // Deletes a subtree now (scene unload); callbacks run first.
  static void destroyNow(Engine& e, std::unique_ptr<Node> root) { e.destroyNow(std::move(root)); }
  // The tree changed shape (see Engine::treeRevision).
  static void touchTree(Engine& e) { e.touchTree(); }
  // A fresh pose stamp (see Node::worldPoseStamp).
  static uint64_t nextPoseStamp(Engine& e) { return e.nextPoseStamp(); }
};

}  // namespace platform
