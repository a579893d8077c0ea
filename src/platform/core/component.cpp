/*
 * Connects components to the engine that drives them: a changed enabled flag is handed to the
 * engine, and a behaviour's routine and service calls go through its node to that engine. A
 * behaviour deleted while its node is in a scene first takes itself out of the engine's lists.
 */
#include "platform/core/component.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/core/engine_internals.h"
#include "platform/core/node.h"
#include "platform/log/log.h"

namespace platform {

Component::~Component() { ref_slots::release(refId_); }

Engine& Component::engine() const { return node_->engine(); }

void Component::setEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  // Outside a scene the flag is just stored; wakeTree applies it once the object goes live.
  if (node_ && node_->scene()) EngineInternals::refreshComponent(engine(), *this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !pendingDestroy_ && node_ && node_->activeInHierarchy();
}

void Component::dump(nlohmann::json&) const {}

Behaviour::~Behaviour() {
  // engine() goes through the node, so this is checked first. Routine entries and the behaviour
  // list hold raw pointers to this object and must let go of it here.
  if (node_ && node_->scene()) {
    Engine& e = engine();
    e.stopAllRoutines(*this);
    e.unregisterBehaviour(*this);
  }
}

RoutineId Behaviour::startRoutine(Routine routine) { return engine().startRoutine(*this, std::move(routine)); }
void Behaviour::stopRoutine(RoutineId id) { engine().stopRoutine(*this, id); }
void Behaviour::stopAllRoutines() { engine().stopAllRoutines(*this); }

namespace {
template <class T>
T& require(T* p, const char* what) {
  // A reference cannot stand for a missing service, so the run ends with its name logged.
  if (!p) {
    platform::log::error("trelvan", "a behaviour asked for the %s service, which this run does not provide", what);
    std::abort();
  }
  return *p;
}
}  // namespace

Time& Behaviour::time() const { return engine().time(); }
Prefs& Behaviour::prefs() const { return require(engine().services().prefs, "preference"); }
Input& Behaviour::input() const { return require(engine().services().input, "input"); }
PhysicsWorld& Behaviour::physics() const { return require(engine().services().physics, "physics"); }
AudioSystem& Behaviour::audio() const { return require(engine().services().audio, "audio"); }
Device& Behaviour::device() const { return require(engine().services().device, "device"); }
Resources& Behaviour::resources() const { return require(engine().services().resources, "resource"); }
SceneManager& Behaviour::scenes() const { return engine().scenes(); }
Gui& Behaviour::gui() const { return require(engine().services().gui, "GUI"); }

}  // namespace platform
