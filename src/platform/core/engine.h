#pragma once
// The engine: owns the time base, the scenes and the routines, holds the services, and
// runs one frame in this order:
//
//   1. fixed physics steps, 0..n per frame (0.02 s of game time each); each step:
//      behaviours' fixedUpdate, then the subsystems' fixedStep (the simulation), whose
//      trigger and contact callbacks are dispatched from inside it
//   2. input events and taps (subsystems' processInput)
//   3. every-frame work (update)
//   4. routines resumed after a delay or at the next frame
//   5. animation and the IK pass (subsystems' animate)
//   6. late-frame work (lateUpdate)
//   7. drawing (subsystems' render), then the immediate-mode GUI pass (onGUI)
//   8. end of frame: end-of-frame routines, deferred destruction, scene loads, subsystems'
//      endFrame
//
// `start` runs for every behaviour that has not started, before the fixed steps and again
// before the every-frame work. Changes to the tree made in callbacks are safe: new objects
// take part from the next phase that begins after them, destruction waits for the end of
// the frame.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/node.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"

namespace platform {

class ScoreReport;
class GameServices;
class Interstitials;
class RatingDialog;
class AdvertSdk;
class Bridge;

// The services the behaviours reach through their context. Not owned; the application
// wires the backends it chose.
struct EngineServices {
  Prefs* prefs = nullptr;
  Input* input = nullptr;
  PhysicsWorld* physics = nullptr;
  AudioSystem* audio = nullptr;
  Device* device = nullptr;
  Resources* resources = nullptr;
  Renderer* renderer = nullptr;
  Gui* gui = nullptr;
  // Calls out of the game; null while nothing is connected, and the callers then do nothing.
  ScoreReport* scores = nullptr;           // leaderboard score reports
  GameServices* games = nullptr;           // the game-services plug-in (sign-in, rooms, leaderboards)
  Interstitials* interstitials = nullptr;  // interstitial advert requests
  RatingDialog* rating = nullptr;          // the store-rating dialog
  AdvertSdk* adverts = nullptr;            // the advert SDK (banners, interstitials)
  Bridge* bridge = nullptr;                // the bridge to platform objects (the rating plug-in)
  AnimationSystem* animation = nullptr;
};

// Screen size in pixels, written by the window backend (a headless run keeps the default).
struct Screen {
  int width = 1280;
  int height = 720;
  float dpi = 96;
};

// A part of the platform that takes part in the frame: physics, input, animation, drawing.
class Subsystem {
 public:
  virtual ~Subsystem() = default;
  virtual void fixedStep(float dt) {}
  virtual void processInput() {}
  virtual void animate(float dt) {}
  virtual void render() {}
  virtual void beginGui() {}
  virtual void endGui() {}
  virtual void endFrame() {}
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  EngineServices& services() { return services_; }
  Time& time() { return time_; }
  SceneManager& scenes() { return *scenes_; }
  Screen& screen() { return screen_; }
  // Subsystems take part in the frame in the order they were added. Not owned.
  void addSubsystem(Subsystem* s);
  void removeSubsystem(Subsystem* s);

  // Runs one frame that lasted `unscaledDt` seconds of real time.
  void frame(double unscaledDt);
  void requestQuit() { quit_ = true; }
  // Unloads every scene, survivors included, with their callbacks, while the services are
  // still alive (bodies leave the physics world, sources their voices). The engine stays
  // usable with no scene loaded.
  void shutdown();
  bool quitRequested() const { return quit_; }

  // Lookups across the active scene and the survivors. Objects inactive in the hierarchy
  // are not found. A name with '/' is a path from a root ("a/b", "/a/b").
  Node* find(std::string_view nameOrPath) const;
  Node* findWithTag(std::string_view tag) const;
  std::vector<Node*> findAllWithTag(std::string_view tag) const;

  // Copies a template into the active scene (or under `parent`); the copy is named
  // name + "(Clone)" and wakes at once.
  Node& instantiate(const Template& t, Vec3 position, Quat rotation, Node* parent = nullptr);
  Node& instantiate(const Template& t) { return instantiate(t, Vec3{}, Quat{}, nullptr); }
  // Destruction takes effect at the end of the frame.
  void destroy(Node& node);
  void destroy(Component& component);
  void dontDestroyOnLoad(Node& node) { scenes_->dontDestroyOnLoad(node); }

  // Sends a message to every behaviour on `node`.
  void sendMessage(Node& node, const std::string& message, const std::string& argument);

  // The live scene tree as JSON: {"scene": index, "nodes": [roots]} in world space.
  std::string dumpSceneJson() const;

  // Counts changes of the tree's shape: nodes and components added, moved, (de)activated,
  // destroyed; scenes loaded. Whatever caches "which components are there" (ComponentIndex)
  // walks the tree again when it moves on. Enabling or disabling a component is not a
  // change of shape.
  uint64_t treeRevision() const { return treeRevision_; }

  // Routines (used by behaviours).
  RoutineId startRoutine(Behaviour& owner, Routine routine);
  void stopRoutine(Behaviour& owner, RoutineId id);
  void stopAllRoutines(Behaviour& owner);
  size_t routineCount() const;

 private:
  friend class Behaviour;
  friend class Component;
  // The engine layer's own access to what follows (engine_internals.h); behaviours have none.
  friend class EngineInternals;

  // Callbacks into behaviours, dispatched by subsystems (triggers, contacts, taps, IK).
  void dispatchTriggerEnter(Node& triggerNode, Collider& other);
  void dispatchCollisionEnter(Node& node, const Collision& collision);
  void dispatchTap(Node& node);
  void dispatchAnimatorIK(Node& node, int layer);

  // Waking and activation (nodes and scenes).
  void wakeTree(Node& root);
  void refreshActivation(Node& root);
  void refreshComponent(Component& c);
  bool building() const { return buildDepth_ > 0; }
  void beginBuild() { ++buildDepth_; }
  void endBuild() { --buildDepth_; }
  // Deletes a subtree now (scene unload); callbacks run first.
  void destroyNow(std::unique_ptr<Node> root);
  void touchTree() { ++treeRevision_; }
  uint64_t nextPoseStamp() { return ++poseStamp_; }

  void registerBehaviour(Behaviour& b);
  void unregisterBehaviour(Behaviour& b);
  bool runnable(const Behaviour* b) const;
  void runPendingStarts();
  template <class F>
  void forEachBehaviour(F&& f);
  void resumeRoutines(bool endOfFrame);
  bool resumeOne(size_t index);
  void processDestroy();
  void teardownTree(Node& root);

  EngineServices services_;
  Time time_;
  Screen screen_;
  std::unique_ptr<SceneManager> scenes_;
  std::vector<Subsystem*> subsystems_;
  std::vector<Behaviour*> behaviours_;  // in waking order; null entries are compacted
  bool behavioursDirty_ = false;
  std::vector<Node*> destroyNodes_;
  std::vector<Component*> destroyComponents_;
  int buildDepth_ = 0;
  bool quit_ = false;
  uint64_t treeRevision_ = 1;
  uint64_t poseStamp_ = 0;  // the latest stamp handed to a node whose pose changed

  struct RoutineEntry {
    Behaviour* owner;
    Routine::Handle handle;
    uint64_t id;
    bool dead = false;
    bool running = false;
  };
  std::vector<RoutineEntry> routines_;
  uint64_t nextRoutineId_ = 1;
};

}  // namespace platform
