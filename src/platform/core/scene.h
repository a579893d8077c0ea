#pragma once
// Scenes by build index, templates, and the scene manager: single-mode loading, background
// loading with held activation, objects that survive loads.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/node.h"

namespace platform {

class Engine;

class Scene {
 public:
  Scene(Engine& engine, int buildIndex, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  int buildIndex() const { return buildIndex_; }
  const std::string& name() const { return name_; }
  Engine& engine() const { return engine_; }
  // A live scene's objects wake and run; a staged (background-loaded) scene's wait.
  bool live() const { return live_; }

  Node& createRoot(std::string name);
  const std::vector<std::unique_ptr<Node>>& roots() const { return roots_; }
  // First node, depth first over the roots, active in the hierarchy, with the name.
  Node* find(std::string_view name) const;

 private:
  friend class Engine;
  friend class Node;
  friend class SceneManager;
  std::unique_ptr<Node> takeRoot(Node& n);
  void adoptRoot(std::unique_ptr<Node> n);

  Engine& engine_;
  int buildIndex_;
  std::string name_;
  bool live_ = false;
  std::vector<std::unique_ptr<Node>> roots_;
};

// A template object: a builder that makes a fresh copy of the object under a root node.
// Copies are named name + "(Clone)".
struct Template {
  std::string name;
  std::function<void(Node& root)> build;
  explicit operator bool() const { return bool(build); }
};

// Builds a scene's content. Runs with waking held: every object wakes, in scene order,
// after the builder returns.
using SceneBuilder = std::function<void(Scene&)>;

// Progress of a background load. progress() rises to 0.9 once the scene is built, stays
// there until allowSceneActivation is set, and reaches 1 with isDone() at the end of the
// frame that activates the scene.
class AsyncLoad {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool allowSceneActivation = true;
  int buildIndex() const { return buildIndex_; }

 private:
  friend class SceneManager;
  int buildIndex_ = -1;
  float progress_ = 0;
  bool done_ = false;
  std::unique_ptr<Scene> staged_;
};

class SceneManager {
 public:
  explicit SceneManager(Engine& engine);
  ~SceneManager();

  // Build indices 0..22 are the game's scenes; further scenes may be registered with a
  // name only (they get the next free index).
  static constexpr int kGameSceneCount = 23;
  void registerScene(int buildIndex, std::string name, SceneBuilder builder);
  int registerNamedScene(std::string name, SceneBuilder builder);
  // Index of a scene given as a number or a registered name; nullopt when unknown.
  std::optional<int> resolve(std::string_view indexOrName) const;
  bool has(int buildIndex) const { return scenes_.count(buildIndex) != 0; }
  std::vector<std::pair<int, std::string>> list() const;

  // Single mode: at the end of this frame every object except the survivors is destroyed
  // and scene `buildIndex` is built. Unknown indices are refused (returns false).
  bool loadScene(int buildIndex);
  // Background load; nullptr for an unknown index.
  std::shared_ptr<AsyncLoad> loadSceneAsync(int buildIndex);
  // Loads at once (for start-up and tests): unloads, builds and wakes now.
  bool loadSceneNow(int buildIndex);

  Scene* activeScene() const { return active_.get(); }
  int activeSceneIndex() const { return active_ ? active_->buildIndex() : -1; }
  // The scene of objects that survive loads.
  Scene& survivors() { return *survivors_; }
  // Moves a root object into the survivors' scene.
  void dontDestroyOnLoad(Node& root);

  // Frame loop: performs the requested load and advances background loads.
  void endOfFrame();

 private:
  std::unique_ptr<Scene> build(int buildIndex, bool wake);
  void activate(std::unique_ptr<Scene> scene);

  struct Entry {
    std::string name;
    SceneBuilder builder;
  };
  Engine& engine_;
  std::map<int, Entry> scenes_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> survivors_;
  std::optional<int> pending_;
  std::vector<std::shared_ptr<AsyncLoad>> async_;
};

}  // namespace platform
