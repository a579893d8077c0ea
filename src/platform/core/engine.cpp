/*
 * Drives objects from creation to removal and runs the phases of each frame. instantiate builds a
 * tree and then wakes it, which registers its behaviours; frame() starts them, steps, updates and
 * draws, and resumes routines in between. destroy just marks and queues, and processDestroy runs
 * the callbacks and frees the memory late in the frame. Callbacks may change the behaviour and
 * routine lists while these are being walked, so entries are nulled or marked dead first and
 * erased at fixed points.
 */
#include "platform/core/engine.h"
#include "platform/log/log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <exception>

namespace platform {

Engine::Engine() : scenes_(std::make_unique<SceneManager>(*this)) {}

Engine::~Engine() {
  // The scenes must go while routines_ and behaviours_ still exist, because teardown and
  // ~Behaviour search both lists. Handles that survive this are freed below.
  scenes_.reset();  // tears down every object with its callbacks
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
}

void Engine::shutdown() {
  scenes_.reset();
  scenes_ = std::make_unique<SceneManager>(*this);
  // The queues hold raw pointers to objects the old scenes owned; left in place, the next
  // processDestroy would follow them into freed memory.
  destroyNodes_.clear();
  destroyComponents_.clear();
  touchTree();
}

void Engine::addSubsystem(Subsystem* s) {
  // A null or repeated subsystem is ignored, since a second entry would step it twice a frame. The
  // order of adding is the order of calls within each phase.
  if (s && std::find(subsystems_.begin(), subsystems_.end(), s) == subsystems_.end()) subsystems_.push_back(s);
}
void Engine::removeSubsystem(Subsystem* s) { std::erase(subsystems_, s); }

// ---- behaviours -------------------------------------------------------------------------

void Engine::registerBehaviour(Behaviour& b) { behaviours_.push_back(&b); }

void Engine::unregisterBehaviour(Behaviour& b) {
  for (auto& p : behaviours_)
    if (p == &b) {
      // Nulled rather than erased, so that the indices of a walk in progress stay right;
      // runnable() rejects the null and frame() compacts the list at its end.
      p = nullptr;
      behavioursDirty_ = true;
      return;
    }
}

bool Engine::runnable(const Behaviour* b) const {
  if (!b || !b->enabled() || b->pendingDestroy_) return false;
  const Node& n = b->node();
  return n.scene() && n.scene()->live() && n.activeInHierarchy();
}

template <class F>
void Engine::forEachBehaviour(F&& f) {
  // New behaviours appended during the walk are reached in this walk too only if they
  // have started; a behaviour's first call is always after its start.
  size_t n = behaviours_.size();
  // n is fixed before the walk, so a behaviour appended by a callback waits for a later walk: with
  // 5 entries, one added by the third still leaves at most 5 calls.
  for (size_t i = 0; i < n && i < behaviours_.size(); ++i) {
    Behaviour* b = behaviours_[i];
    if (runnable(b) && b->started_) f(*b);
  }
}

void Engine::runPendingStarts() {
  // The size is read again on each pass, so a behaviour created by another's start() is started in
  // this same call.
  for (size_t i = 0; i < behaviours_.size(); ++i) {
    Behaviour* b = behaviours_[i];
    if (runnable(b) && !b->started_) {
      // Set before the call, so that start() cannot run a second time if it leads back here.
      b->started_ = true;
      b->start();
    }
  }
}

void Engine::wakeTree(Node& root) {
  if (!root.activeInHierarchy() || !root.scene() || !root.scene()->live() || building()) return;
  // Components of this node first, then children in order. Callbacks may add children,
  // so walk by index.
  for (size_t i = 0; i < root.components_.size(); ++i) {
    // The raw pointer stays good when a callback adds components: the vector may move its owning
    // pointers, but not the components themselves.
    Component* c = root.components_[i].get();
    if (c->pendingDestroy_) continue;
    if (!c->awoken_) {
      // Set before the callbacks, because awake() may activate or enable something that leads back
      // to this node, and a component must not wake twice.
      c->awoken_ = true;
      if (c->isBehaviour()) registerBehaviour(static_cast<Behaviour&>(*c));
      c->onAwake();
      if (c->isBehaviour()) static_cast<Behaviour&>(*c).awake();
    }
    // Comes after awake(), so onEnable follows it. For a component already awake this passes on a
    // change of state, if there is one.
    refreshComponent(*c);
  }
  for (size_t i = 0; i < root.children_.size(); ++i) {
    Node* ch = root.children_[i].get();
    if (ch->activeSelf()) wakeTree(*ch);
  }
}

void Engine::refreshComponent(Component& c) {
  // Not woken yet: if the object is live now, wakeTree wakes the whole node and calls back here
  // with awoken_ set, so the recursion ends.
  if (!c.awoken_) {
    if (c.node_ && c.node_->activeInHierarchy() && c.node_->scene() && c.node_->scene()->live() && !building())
      wakeTree(*c.node_);
    return;
  }
  bool eff = c.enabled_ && !c.pendingDestroy_ && c.node_->activeInHierarchy();
  // Compared with the last state reported, so hooks fire on real changes. Enabling a component on
  // an inactive object leaves eff false and reports nothing.
  if (eff == c.effectiveActive_) return;
  c.effectiveActive_ = eff;
  c.onEffectiveActiveChanged(eff);
  if (c.isBehaviour()) {
    auto& b = static_cast<Behaviour&>(c);
    if (eff) {
      b.onEnable();
    } else {
      b.onDisable();
    }
  }
}

void Engine::refreshActivation(Node& root) {
  if (!root.scene() || !root.scene()->live() || building()) return;
  bool active = root.activeInHierarchy();
  if (active) {
    wakeTree(root);
    return;
  }
  // Deactivated: components see it, routines of its behaviours stop.
  std::vector<Node*> stack{&root};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    for (auto& c : n->components_) {
      // Disabled behaviours are included: disabling alone leaves routines running, while
      // deactivating the object ends them.
      if (c->isBehaviour()) stopAllRoutines(static_cast<Behaviour&>(*c));
      refreshComponent(*c);
    }
    for (auto& ch : n->children_) stack.push_back(ch.get());
  }
}

// ---- frame ----------------------------------------------------------------------------

void Engine::frame(double unscaledDt) {
  time_.beginFrame(unscaledDt);
  runPendingStarts();

  // Runs zero or more times a frame, depending on how much time the clock has gathered.
  while (time_.nextFixedStep()) {
    time_.setInFixedStep(true);
    forEachBehaviour([](Behaviour& b) { b.fixedUpdate(); });
    for (auto* s : subsystems_) s->fixedStep(time_.fixedDeltaTime());
    time_.setInFixedStep(false);
  }

  for (auto* s : subsystems_) s->processInput();
  // A second pass, for behaviours created during the fixed steps or input handling: without it
  // they would miss this frame's update(), as forEachBehaviour skips those not started.
  runPendingStarts();
  forEachBehaviour([](Behaviour& b) { b.update(); });
  resumeRoutines(false);
  for (auto* s : subsystems_) s->animate(time_.deltaTime());
  forEachBehaviour([](Behaviour& b) { b.lateUpdate(); });
  for (auto* s : subsystems_) s->render();
  for (auto* s : subsystems_) s->beginGui();
  forEachBehaviour([](Behaviour& b) { b.onGUI(); });
  for (auto* s : subsystems_) s->endGui();

  resumeRoutines(true);
  // Destroyed objects keep their memory until here, so pointers held by callbacks earlier in the
  // frame do not dangle through destroy().
  processDestroy();
  scenes_->endOfFrame();
  for (auto* s : subsystems_) s->endFrame();
  if (behavioursDirty_) {
    std::erase(behaviours_, nullptr);
    behavioursDirty_ = false;
  }
}

// ---- dispatch -------------------------------------------------------------------------

namespace {
template <class F>
void forBehavioursOn(Node& node, F&& f) {
  // Copy: a callback may add components to the node.
  std::vector<Behaviour*> list;
  for (auto& c : node.components())
    if (c->isBehaviour()) list.push_back(static_cast<Behaviour*>(c.get()));
  // The state is checked just before each call, so a behaviour that an earlier callback disabled
  // or destroyed is skipped. Being started is not required: a message can arrive before start().
  for (Behaviour* b : list)
    if (b->isActiveAndEnabled() && b->awoken()) f(*b);
}
}  // namespace

void Engine::dispatchTriggerEnter(Node& triggerNode, Collider& other) {
  forBehavioursOn(triggerNode, [&](Behaviour& b) { b.onTriggerEnter(other); });
}
void Engine::dispatchCollisionEnter(Node& node, const Collision& collision) {
  forBehavioursOn(node, [&](Behaviour& b) { b.onCollisionEnter(collision); });
}
void Engine::dispatchTap(Node& node) {
  forBehavioursOn(node, [&](Behaviour& b) { b.onTap(); });
}
void Engine::dispatchAnimatorIK(Node& node, int layer) {
  forBehavioursOn(node, [&](Behaviour& b) { b.onAnimatorIK(layer); });
}
void Engine::sendMessage(Node& node, const std::string& message, const std::string& argument) {
  forBehavioursOn(node, [&](Behaviour& b) { b.receiveMessage(message, argument); });
}

// ---- lookups --------------------------------------------------------------------------

Node* Engine::find(std::string_view nameOrPath) const {
  Scene* scenes[2] = {scenes_->activeScene(), &scenes_->survivors()};
  if (nameOrPath.find('/') != std::string_view::npos) {
    // "/Level/Track/Gate" loses its first slash and splits into root "Level" and rest
    // "Track/Gate". When one root of that name has no active match, the next root with the same
    // name is tried.
    if (nameOrPath.front() == '/') nameOrPath.remove_prefix(1);
    size_t slash = nameOrPath.find('/');
    std::string_view rootName = nameOrPath.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : nameOrPath.substr(slash + 1);
    for (Scene* s : scenes) {
      if (!s) continue;
      for (auto& r : s->roots())
        if (r->name == rootName && !r->pendingDestroy())
          if (Node* n = r->find(rest); n && n->activeInHierarchy()) return n;
    }
    return nullptr;
  }
  for (Scene* s : scenes)
    if (s)
      if (Node* n = s->find(nameOrPath)) return n;
  return nullptr;
}

std::vector<Node*> Engine::findAllWithTag(std::string_view tag) const {
  std::vector<Node*> out;
  Scene* scenes[2] = {scenes_->activeScene(), &scenes_->survivors()};
  for (Scene* s : scenes) {
    if (!s) continue;
    std::vector<Node*> stack;
    // Pushed in reverse so that the stack pops them in tree order. For roots A (child A1) and B,
    // the stack holds B, A; A is popped and pushes A1, giving A, A1, B. findWithTag relies on this
    // for its first match.
    for (auto it = s->roots().rbegin(); it != s->roots().rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      // Skips the whole subtree, since the children are not pushed.
      if (!n->activeSelf() || n->pendingDestroy()) continue;
      if (n->tag == tag) out.push_back(n);
      for (int i = n->childCount() - 1; i >= 0; --i) stack.push_back(n->child(i));
    }
  }
  return out;
}

Node* Engine::findWithTag(std::string_view tag) const {
  // Gathers all matches before taking the first, so it costs a full walk of both scenes.
  auto all = findAllWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

// ---- creation and destruction ----------------------------------------------------------

Node& Engine::instantiate(const Template& t, Vec3 position, Quat rotation, Node* parent) {
  Scene* scene = parent ? parent->scene() : scenes_->activeScene();
  if (!scene) scene = &scenes_->survivors();
  Node& root = parent ? parent->addChild(t.name) : scene->createRoot(t.name);
  root.setPosition(position);
  root.setRotation(rotation);
  // While building, wakeTree returns at once, so no awake() sees a half-built tree. A child made
  // by an instantiate nested in t.build is woken by the outer call.
  beginBuild();
  if (t.build) t.build(root);
  endBuild();
  // Renamed before waking, so awake() already reads "Crate(Clone)" for a template "Crate", while
  // t.build still saw "Crate".
  root.name = t.name + "(Clone)";
  if (!building()) wakeTree(root);
  return root;
}

void Engine::destroy(Node& node) {
  assert(node.scene_ && &node.scene_->engine() == this && "destroy: a node of another engine");
  if (node.pendingDestroy_) return;
  touchTree();
  std::vector<Node*> stack{&node};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    // The whole subtree is marked now, so Refs read as missing and its behaviours stop being
    // called within this frame. One queue entry for the top node is enough, as teardown covers the
    // rest.
    n->markDestroyed();
    for (auto& c : n->components_) c->markDestroyed();
    for (auto& ch : n->children_) stack.push_back(ch.get());
  }
  destroyNodes_.push_back(&node);
}

void Engine::destroy(Component& c) {
  if (c.pendingDestroy_) return;
  touchTree();
  c.markDestroyed();
  destroyComponents_.push_back(&c);
}

void Engine::teardownTree(Node& root) {
  // Children first would break getComponentInParent in callbacks; the usual order is
  // parents first, and every component sees its removal before any memory is freed.
  std::vector<Node*> order;
  // The order is fixed before any callback runs: parents before their children, siblings last to
  // first.
  std::vector<Node*> stack{&root};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    order.push_back(n);
    for (auto& ch : n->children_) stack.push_back(ch.get());
  }
  for (Node* n : order) {
    n->markDestroyed();
    for (auto& c : n->components_) {
      c->markDestroyed();
      if (c->isBehaviour()) {
        auto& b = static_cast<Behaviour&>(*c);
        stopAllRoutines(b);
        // A component that never woke gets neither onDisable nor onDestroy, but still gets
        // onRemoved below.
        if (c->awoken_) {
          if (c->effectiveActive_) {
            c->effectiveActive_ = false;
            b.onDisable();
          }
          b.onDestroy();
        }
      } else if (c->effectiveActive_) {
        c->effectiveActive_ = false;
        c->onEffectiveActiveChanged(false);
      }
      c->onRemoved();
    }
  }
}

void Engine::destroyNow(std::unique_ptr<Node> root) {
  if (!root) return;
  touchTree();
  // The tree is freed only after all its callbacks, so each can still reach its parents and
  // siblings.
  teardownTree(*root);
  root.reset();
}

void Engine::processDestroy() {
  // Destruction callbacks may destroy more; loop until nothing is pending.
  while (!destroyComponents_.empty() || !destroyNodes_.empty()) {
    // Moved out so that callbacks can queue more without disturbing this loop; the outer loop
    // picks those up.
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (Component* c : comps) {
      Node& n = c->node();
      if (n.pendingDestroy_) continue;  // goes with its node
      if (c->isBehaviour()) {
        auto& b = static_cast<Behaviour&>(*c);
        stopAllRoutines(b);
        if (c->awoken_) {
          if (c->effectiveActive_) b.onDisable();
          b.onDestroy();
        }
      } else if (c->effectiveActive_) {
        c->onEffectiveActiveChanged(false);
      }
      c->onRemoved();
      // Frees the component, whose destructor also takes a behaviour off the engine's list.
      std::erase_if(n.components_, [&](auto& p) { return p.get() == c; });
      touchTree();
    }
    auto nodes = std::move(destroyNodes_);
    destroyNodes_.clear();
    // A node whose ancestor is also being destroyed goes with it.
    for (Node* n : nodes) {
      bool covered = false;
      // With a wheel destroyed first and then its cart, both are queued; the wheel is skipped here
      // and goes when the cart is torn down.
      for (Node* m : nodes)
        if (m != n && n->isChildOf(*m)) covered = true;
      if (covered) continue;
      std::unique_ptr<Node> owned;
      if (Node* p = n->parent()) {
        auto& list = p->children_;
        auto it = std::find_if(list.begin(), list.end(), [&](auto& q) { return q.get() == n; });
        if (it != list.end()) {
          owned = std::move(*it);
          list.erase(it);
        }
      } else if (n->scene()) {
        owned = n->scene()->takeRoot(*n);
      }
      if (owned) destroyNow(std::move(owned));
    }
  }
}

// ---- routines ---------------------------------------------------------------------------

RoutineId Engine::startRoutine(Behaviour& owner, Routine routine) {
  assert(owner.node_ && &owner.engine() == this && "a routine of a behaviour on another engine");
  // The engine owns the coroutine frame from here on and must destroy it. A routine without waits
  // finishes inside this call, and its dead entry stays until resumeRoutines sweeps it.
  auto h = routine.release();
  if (!h) return {};
  uint64_t id = nextRoutineId_++;
  routines_.push_back(RoutineEntry{&owner, h, id});
  // Runs synchronously to its first wait.
  resumeOne(routines_.size() - 1);
  return RoutineId{id};
}

bool Engine::resumeOne(size_t index) {
  // Handle and id are copied because the routine may start others and reallocate the vector, which
  // would leave a reference dangling.
  auto h = routines_[index].handle;
  uint64_t id = routines_[index].id;
  // Destroying a coroutine while it executes is undefined, so a routine that stops itself is just
  // marked dead. This also keeps its entry in the list for the search below.
  routines_[index].running = true;
  h.resume();
  // The vector may have grown while the routine ran: find the entry again.
  auto it = std::find_if(routines_.begin(), routines_.end(), [&](auto& r) { return r.id == id; });
  it->running = false;
  auto& p = h.promise();
  if (p.error) {
    try {
      std::rethrow_exception(p.error);
    } catch (const std::exception& e) {
      platform::log::error("trelvan", "a routine of %s failed: %s", it->owner->typeName(), e.what());
    } catch (...) {
      platform::log::error("trelvan", "a routine of %s failed", it->owner->typeName());
    }
    it->dead = true;
  }
  if (h.done()) it->dead = true;
  if (!it->dead) {
    p.frameStarted = time_.frameCount();
    // The deadline counts from the moment the wait begins: at clock 12.0 a wait of 0.5 s gives
    // 12.5.
    if (p.wait == RoutineWait::GameTime) p.resumeAt = time_.gameClock() + p.waitSeconds;
    if (p.wait == RoutineWait::RealTime) p.resumeAt = time_.realClock() + p.waitSeconds;
  }
  return !it->dead;
}

void Engine::resumeRoutines(bool endOfFrame) {
  size_t n = routines_.size();
  for (size_t i = 0; i < n && i < routines_.size(); ++i) {
    auto& r = routines_[i];
    if (r.dead) continue;
    auto& p = r.handle.promise();
    bool due = false;
    if (endOfFrame) {
      // No frame check here: a wait begun in update() is due this same frame. One begun again
      // during this pass waits for the next frame, as each entry is visited once.
      due = p.wait == RoutineWait::EndOfFrame;
    } else if (time_.frameCount() > p.frameStarted) {
      switch (p.wait) {
        case RoutineWait::NextFrame:
          due = true;
          break;
        case RoutineWait::GameTime:
          // The small tolerance keeps rounding in the summed clock from costing an extra frame.
          // Even a wait of 0 s lasts until the next frame, by the test above.
          due = time_.gameClock() >= p.resumeAt - 1e-9;
          break;
        case RoutineWait::RealTime:
          due = time_.realClock() >= p.resumeAt - 1e-9;
          break;
        default:
          break;
      }
    }
    if (!due || !runnable(r.owner)) {
      // A disabled behaviour's routines keep running, as long as its object is active.
      if (!due || !r.owner->node().activeInHierarchy() || r.owner->pendingDestroy_) continue;
    }
    resumeOne(i);
  }
  // Free finished routines (never one that is on the stack).
  for (auto& r : routines_)
    if (r.dead && !r.running && r.handle) {
      r.handle.destroy();
      r.handle = {};
    }
  // Entries are erased here and not in the stop functions, which may be called from a routine
  // while the loop above is using indices.
  std::erase_if(routines_, [](auto& r) { return !r.handle; });
}

void Engine::stopRoutine(Behaviour& owner, RoutineId id) {
  // The owner must match too, so one behaviour cannot stop another's routine by its id.
  for (auto& r : routines_)
    if (r.owner == &owner && r.id == id.value) r.dead = true;
  for (auto& r : routines_)
    if (r.dead && !r.running && r.handle) r.handle.destroy(), r.handle = {};
}

void Engine::stopAllRoutines(Behaviour& owner) {
  for (auto& r : routines_)
    if (r.owner == &owner) {
      r.dead = true;
      if (!r.running && r.handle) r.handle.destroy(), r.handle = {};
    }
}

size_t Engine::routineCount() const {
  size_t n = 0;
  for (auto& r : routines_)
    if (!r.dead) ++n;
  return n;
}

// ---- dump ------------------------------------------------------------------------------

namespace {
nlohmann::json dumpNode(const Node& n) {
  nlohmann::json j;
  j["name"] = n.name;
  j["tag"] = n.tag;
  j["layer"] = n.layer;
  j["active"] = n.activeSelf();
  Vec3 p = n.position();
  Vec3 e = n.eulerAngles();
  j["position"] = {p.x, p.y, p.z};
  j["euler"] = {e.x, e.y, e.z};
  Vec3 s = n.localScale();
  j["scale"] = {s.x, s.y, s.z};
  auto comps = nlohmann::json::array();
  for (auto& c : n.components()) {
    if (c->pendingDestroy()) continue;
    nlohmann::json cj;
    cj["type"] = c->typeName();
    cj["enabled"] = c->enabled();
    // Runs after type and enabled are set, so a component adds its fields to the same object.
    // Inactive nodes are dumped as well, with "active" false.
    c->dump(cj);
    comps.push_back(std::move(cj));
  }
  j["components"] = std::move(comps);
  auto kids = nlohmann::json::array();
  for (auto& ch : n.children())
    if (!ch->pendingDestroy()) kids.push_back(dumpNode(*ch));
  j["children"] = std::move(kids);
  return j;
}
}  // namespace

std::string Engine::dumpSceneJson() const {
  nlohmann::json j;
  j["scene"] = scenes_->activeSceneIndex();
  // The run's frames and unscaled seconds: its frame rate, for a run on the real clock.
  j["frames"] = time_.frameCount();
  j["unscaledTime"] = time_.realClock();
  auto roots = nlohmann::json::array();
  if (Scene* s = scenes_->activeScene())
    for (auto& r : s->roots())
      if (!r->pendingDestroy()) roots.push_back(dumpNode(*r));
  for (auto& r : scenes_->survivors().roots())
    if (!r->pendingDestroy()) roots.push_back(dumpNode(*r));
  j["nodes"] = std::move(roots);
  // The argument is the indent width. The library throws here if a string, such as a node's name,
  // is not valid UTF-8.
  return j.dump(1);
}

}  // namespace platform
