#pragma once
// One run of the game: the engine with its services and backends, and the frame loop.

#include <functional>
#include <memory>
#include <vector>

#include "app/options.h"

namespace platform {
class Engine;
}

namespace app {

// Parts of the application that attach to a run (the window, the autopilot...). Each is
// created after the services exist and before the first scene loads.
class Extension {
 public:
  virtual ~Extension() = default;
  // Called after the first scene is loaded.
  virtual void started(platform::Engine&) {}
  // Called before every frame; return false to end the run.
  virtual bool beforeFrame(platform::Engine&) { return true; }
  // Called once at quit, before the scene is dumped.
  virtual void finished(platform::Engine&) {}
  // The run's exit status as far as this extension knows after finished(): nonzero when its
  // work at quit failed (the message already printed), as a screenshot that was not written.
  virtual int exitStatus() const { return 0; }
};

int run(const Options& options, const char* argv0);

}  // namespace app
