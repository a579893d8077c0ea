/*
 * Holds scenes and swaps them. Each scene owns its root nodes; the manager owns the registered
 * builders, the active scene, a permanent scene for survivors and the queued loads. loadScene and
 * loadSceneAsync only record a request, and endOfFrame carries it out, while loadSceneNow does the
 * same work at once. Either way build() fills a scene that is not yet live, then activate()
 * destroys the old one, marks the new one live and wakes its roots.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/core/engine.h"
#include "platform/core/engine_internals.h"

namespace platform {

Scene::Scene(Engine& engine, int buildIndex, std::string name)
    : engine_(engine), buildIndex_(buildIndex), name_(std::move(name)) {}

Scene::~Scene() {
  // Roots are torn down by the engine before a scene is deleted; whatever is left here is
  // deleted without callbacks (engine shutdown).
  while (!roots_.empty()) EngineInternals::destroyNow(engine_, std::move(roots_.back())), roots_.pop_back();
}

Node& Scene::createRoot(std::string name) {
  auto n = std::unique_ptr<Node>(new Node(std::move(name)));
  n->scene_ = this;
  Node& ref = *n;
  roots_.push_back(std::move(n));
  EngineInternals::touchTree(engine_);
  return ref;
}

Node* Scene::find(std::string_view name) const {
  for (auto& r : roots_) {
    if (!r->activeSelf() || r->pendingDestroy()) continue;
    // Depth first, active only.
    std::vector<Node*> stack{r.get()};
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      if (n->name == name && !n->pendingDestroy()) return n;
      // Pushed last to first so that the first child is popped first, which keeps depth-first
      // order.
      for (int i = n->childCount() - 1; i >= 0; --i)
        if (n->child(i)->activeSelf()) stack.push_back(n->child(i));
    }
  }
  return nullptr;
}

// Hands ownership to the caller, or returns nullptr when the node is not a root here. The node's
// scene_ still points to this scene until the new owner changes it.
std::unique_ptr<Node> Scene::takeRoot(Node& n) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == &n; });
  if (it == roots_.end()) return nullptr;
  auto out = std::move(*it);
  roots_.erase(it);
  EngineInternals::touchTree(engine_);
  return out;
}

void Scene::adoptRoot(std::unique_ptr<Node> n) {
  n->setSceneRecursive(this);
  n->parent_ = nullptr;
  roots_.push_back(std::move(n));
  EngineInternals::touchTree(engine_);
}

SceneManager::SceneManager(Engine& engine)
    : engine_(engine), survivors_(std::make_unique<Scene>(engine, -1, "DontDestroyOnLoad")) {
  // Live from the start, so components attached to active survivors wake immediately. The index -1
  // belongs to no loadable entry unless one is registered under it.
  survivors_->live_ = true;
}

SceneManager::~SceneManager() {
  // Tear down with callbacks while the engine is still whole.
  auto tear = [&](Scene* s) {
    if (!s) return;
    while (!s->roots_.empty()) {
      // The root leaves the list before its callbacks run, and the loop looks at the list afresh
      // each time, so roots added meanwhile are torn down too.
      auto r = std::move(s->roots_.back());
      s->roots_.pop_back();
      EngineInternals::destroyNow(engine_, std::move(r));
    }
  };
  for (auto& a : async_) tear(a->staged_.get());
  tear(active_.get());
  tear(survivors_.get());
}

void SceneManager::registerScene(int buildIndex, std::string name, SceneBuilder builder) {
  scenes_[buildIndex] = Entry{std::move(name), std::move(builder)};
}

// Takes the lowest free index from kGameSceneCount up: with 23 and 24 in use the result is 25.
int SceneManager::registerNamedScene(std::string name, SceneBuilder builder) {
  int index = kGameSceneCount;
  while (scenes_.count(index)) ++index;
  registerScene(index, std::move(name), std::move(builder));
  return index;
}

std::optional<int> SceneManager::resolve(std::string_view s) const {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Counts as a number only if the whole text was read, so "3a" is looked up as a name. A plain
  // number that is not registered gives nullopt without trying the names.
  if (ec == std::errc{} && p == s.data() + s.size()) {
    if (scenes_.count(v)) return v;
    return std::nullopt;
  }
  for (auto& [i, e] : scenes_)
    if (e.name == s) return i;
  return std::nullopt;
}

std::vector<std::pair<int, std::string>> SceneManager::list() const {
  std::vector<std::pair<int, std::string>> out;
  for (auto& [i, e] : scenes_) out.emplace_back(i, e.name);
  return out;
}

bool SceneManager::loadScene(int buildIndex) {
  if (!scenes_.count(buildIndex)) return false;
  // A second request before the end of the frame replaces the first.
  pending_ = buildIndex;
  return true;
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(int buildIndex) {
  if (!scenes_.count(buildIndex)) return nullptr;
  auto op = std::make_shared<AsyncLoad>();
  op->buildIndex_ = buildIndex;
  // The operation is shared with the caller, who follows its progress and may hold back activation
  // through allowSceneActivation.
  async_.push_back(op);
  return op;
}

bool SceneManager::loadSceneNow(int buildIndex) {
  if (!scenes_.count(buildIndex)) return false;
  // The new scene is built in full before activate() destroys the old one, so both exist for a
  // moment. A request already in pending_ is left in place and still runs at the end of the frame.
  activate(build(buildIndex, false));
  return true;
}

void SceneManager::dontDestroyOnLoad(Node& node) {
  // Climbs to the root because only roots can change scene this way; given a child, its whole tree
  // moves along.
  Node* root = &node;
  while (root->parent()) root = root->parent();
  if (root->scene() == survivors_.get()) return;
  auto owned = root->scene()->takeRoot(*root);
  if (owned) survivors_->adoptRoot(std::move(owned));
}

std::unique_ptr<Scene> SceneManager::build(int buildIndex, bool /*wake*/) {
  // at() throws for an unknown index, so callers check scenes_ before they request a build.
  auto& e = scenes_.at(buildIndex);
  auto scene = std::make_unique<Scene>(engine_, buildIndex, e.name);
  EngineInternals::beginBuild(engine_);
  e.builder(*scene);
  EngineInternals::endBuild(engine_);
  return scene;
}

void SceneManager::activate(std::unique_ptr<Scene> scene) {
  if (active_) {
    // Emptying active_ first means activeScene() returns nullptr to callbacks that run during the
    // teardown.
    auto old = std::move(active_);
    while (!old->roots_.empty()) {
      auto r = std::move(old->roots_.back());
      old->roots_.pop_back();
      EngineInternals::destroyNow(engine_, std::move(r));
    }
  }
  active_ = std::move(scene);
  // Must be set before waking, since Node::attach wakes components added by those callbacks only
  // in a live scene.
  active_->live_ = true;
  EngineInternals::touchTree(engine_);
  // Wake in scene order. Waking may create objects; walk by index.
  for (size_t i = 0; i < active_->roots_.size(); ++i) {
    Node* r = active_->roots_[i].get();
    if (r->activeSelf()) EngineInternals::wakeTree(engine_, *r);
  }
}

void SceneManager::endOfFrame() {
  // Background loads: build in the first frame after the request, hold at 0.9, activate
  // once allowed. A single-mode request made meanwhile wins over them.
  for (size_t i = 0; i < async_.size(); ++i) {
    // A copy of the pointer, not a reference: callbacks inside activate() may request another
    // load, and growing async_ would move its elements.
    auto op = async_[i];
    if (!op->staged_ && !op->done_) {
      op->staged_ = build(op->buildIndex_, false);
      op->progress_ = 0.9f;
      continue;  // activation no earlier than the next frame
    }
    // Several loads that are ready activate in request order, each replacing the one before, so
    // the last stays active.
    if (op->staged_ && op->allowSceneActivation && !pending_) {
      activate(std::move(op->staged_));
      op->progress_ = 1.0f;
      op->done_ = true;
    }
  }
  std::erase_if(async_, [](auto& op) { return op->done_; });
  if (pending_) {
    int index = *pending_;
    // Cleared before the build, so a loadScene call made by the builder or a waking object is kept
    // for the next endOfFrame. Callers still holding a load cancelled below see isDone() stay
    // false.
    pending_.reset();
    // A single-mode load cancels background loads that have not activated.
    async_.clear();
    activate(build(index, false));
  }
}

}  // namespace platform
