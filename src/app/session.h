#pragma once
// One run of the game: the engine with its services and backends, the extensions the
// options turn on, and the frame loop. main() drives a Session to its end; the ride
// benchmark drives one the same way.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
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
  // Called after every frame with the frame time it ran (unscaled s).
  virtual void afterFrame(platform::Engine&, double dt) {}
  // True once the run is over for this extension before any other sees the next frame (a
  // replay past its last recorded frame).
  virtual bool runOver() const { return false; }
  // True to let this loop pass without a frame (a replay paused): nothing is simulated or
  // drawn, the window keeps its last picture.
  virtual bool holdFrame() const { return false; }
  // The next frame's time of its own (a replay's recorded frames); nullopt: the session's.
  virtual std::optional<double> frameTime() const { return std::nullopt; }
  // Called once at quit, before the scene is dumped.
  virtual void finished(platform::Engine&) {}
  // The run's exit status as far as this extension knows after finished(): nonzero when its
  // work at quit failed (the message already printed), as a screenshot that was not written.
  virtual int exitStatus() const { return 0; }
};

// The autopilot as other extensions switch it (the input script's "autopilot on|off").
class ActionLog;
class AutopilotSwitch {
 public:
  virtual void setEngaged(bool engaged) = 0;
  // Where its presses of the riding controls are told (the recorder); may be null.
  virtual void setActionLog(ActionLog* log) = 0;

 protected:
  ~AutopilotSwitch() = default;
};

class Session {
 public:
  // Opens the preference store, wires the engine, its services and the extensions, and
  // loads the first scene. nullptr after printing why on stderr, with the exit status in
  // `status` (1: the store cannot be opened, 2: an unknown scene, or an input script that cannot be
  // read or has a bad line).
  static std::unique_ptr<Session> start(const Options& options, const char* argv0, int& status);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs one frame. False, without running one, once the run is over: --frames reached,
  // an extension ended it, or the game asked to quit.
  bool frame();
  // Ends the run (the extensions' last word, the scene dump); the exit status.
  int finish();

  platform::Engine& engine();
  int64_t framesRun() const { return frames_; }

 private:
  struct Parts;
  explicit Session(const Options& options);
  const Options options_;  // the extensions hold on to it
  std::unique_ptr<Parts> parts_;
  int64_t frames_ = 0;
  bool over_ = false;
  std::chrono::steady_clock::time_point last_{};
};

// The whole run from the command line: --dump-prefs, or a session to its end.
int run(const Options& options, const char* argv0);

}  // namespace app
