#pragma once
// Components sit on nodes. Behaviours are the components with game code: the engine calls
// their entry points in the frame order that engine.h documents.

#include <nlohmann/json_fwd.hpp>

#include <cassert>
#include <string>

#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace platform {

class Node;
class Scene;
class Engine;
class Time;
// Services reached through the engine; each is defined in its own platform folder.
class Prefs;
class Input;
class PhysicsWorld;
class AudioSystem;
class Device;
class Resources;
class SceneManager;
class Renderer;
class Gui;
class AnimationSystem;
class Collider;
struct Collision;

class Component {
 public:
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // The node it sits on; a component made on no node (the room listener) has none to give.
  Node& node() const {
    assert(node_ && "a component on no node has no node()");
    return *node_;
  }
  Engine& engine() const;
  // A component's enabled flag; a disabled behaviour gets no frame or step calls.
  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  // Enabled and on an object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Type name as written in scene dumps.
  virtual const char* typeName() const = 0;
  // Adds the fields a check needs to a scene dump (the type and enabled flag are written
  // by the caller).
  virtual void dump(nlohmann::json& out) const;

  // Engine-side hooks for non-behaviour components (bodies, renderers, sources):
  // the component's object became active or inactive in the hierarchy, or the component
  // itself was enabled or disabled. Called with the effective state.
  virtual void onEffectiveActiveChanged(bool active) {}
  // The component wakes when its object first becomes active in a live scene.
  virtual void onAwake() {}
  // Called once, before the component is deleted (destruction or scene unload).
  virtual void onRemoved() {}

  bool awoken() const { return awoken_; }
  bool pendingDestroy() const { return pendingDestroy_; }
  bool isBehaviour() const { return isBehaviour_; }
  // The slot a Ref names this component by.
  RefId refId() const { return refId_; }

 protected:
  Component() : refId_(ref_slots::acquire(static_cast<Component*>(this))) {}
  bool isBehaviour_ = false;

 private:
  friend class Node;
  friend class Engine;
  friend class Behaviour;
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool effectiveActive_ = false;  // last state passed to onEffectiveActiveChanged
  bool pendingDestroy_ = false;
  RefId refId_;
  // Destruction is under way: every Ref to this component reads as missing from now.
  void markDestroyed() {
    pendingDestroy_ = true;
    ref_slots::release(refId_);
  }
};

class Behaviour : public Component {
 public:
  Behaviour() { isBehaviour_ = true; }
  ~Behaviour() override;

  // Entry points. `awake` runs when the object enters a live scene (creation), `start`
  // just before the first frame of the behaviour.
  virtual void awake() {}
  virtual void start() {}
  virtual void fixedUpdate() {}  // every physics step, before the simulation
  virtual void onTriggerEnter(Collider& other) {}
  virtual void onCollisionEnter(const Collision& collision) {}
  virtual void onTap() {}  // a tap or click on this object
  virtual void update() {}
  virtual void onAnimatorIK(int layer) {}
  virtual void lateUpdate() {}
  virtual void onGUI() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // A message sent by name (for scene-side receivers such as a camera's water mode).
  virtual void receiveMessage(const std::string& message, const std::string& argument) {}

  // Routines end with this behaviour's object.
  RoutineId startRoutine(Routine routine);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();

  // The engine's services as the scene's context gives them.
  Time& time() const;
  Prefs& prefs() const;
  Input& input() const;
  PhysicsWorld& physics() const;
  AudioSystem& audio() const;
  Device& device() const;
  Resources& resources() const;
  SceneManager& scenes() const;
  Gui& gui() const;

  bool started() const { return started_; }

 private:
  friend class Engine;
  bool started_ = false;
};

}  // namespace platform
