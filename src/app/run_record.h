#pragma once
// Recording and replaying level runs (runfile/README.md has the file).
//
// The recorder is in every run but a replay: from the first frame of a level (scenes 1 to 21,
// 22 the race track) it keeps what the simulation read, frame by frame (the frame time, the
// input state after the frame's feeders, the calls that reach the riding controls without
// the input state, the steps and the time scale), with the preferences and the clock at the
// start. A run ends when its scene does or at quit; --record FILE writes the last one there,
// and a finished run better than the level's best (or the first) becomes the best run of the
// level in the data directory (best-run-<scene>.trvr, written atomically).
//
// The replayer (--replay FILE) plays such a run back: the session starts in its level with a
// store made of its preferences and its clock, and each frame gets the recorded frame time,
// input and calls. At its end the ride line must be the recorded one.

#include <memory>
#include <string>

#include "app/session.h"
#include "runfile/run_file.h"

namespace platform {
class InputPump;
}


namespace app {

class PlayerKeys;

// Where the autopilot and the input script tell the recorder of a call that bypasses the
// input state.
class ActionLog {
 public:
  virtual void action(runfile::Action::Kind kind, const std::string& name = {}) = 0;

 protected:
  ~ActionLog() = default;
};

// The ride as the ride line reports it (the autopilot's measurements, engaged or not).
class RideReport {
 public:
  // "ride: ..." for the level run under way; empty outside a level.
  virtual std::string rideLine() = 0;
  // The finish line crossed, and the run timer (s) as the finish line stopped it.
  virtual bool crossedFinish() const = 0;
  virtual float runTimer() const = 0;

 protected:
  ~RideReport() = default;
};


std::unique_ptr<Extension> makeRecorder(const Options& options, platform::InputPump& pump, RideReport* report,
                                        ActionLog*& log);
// `keys` (a replay in a window; may be null): P pauses and goes on, 1 to 4 play at 0.5, 1, 2 and
// 4 times the recorded speed, and a "REPLAY" mark shows on the screen with the speed.
std::unique_ptr<Extension> makeReplayer(std::shared_ptr<const runfile::Run> run, platform::InputPump& pump,
                                        RideReport* report, const PlayerKeys* keys = nullptr);

// The ride line as a run's outcome: without the autopilot's own figures (its view check
// " hidden=<s>", which reads drawn bones, its " air=<s>" and its rider model's " rider= seed=
// crashes="), which a replay, driven by no autopilot, does not give again.
std::string outcomeLine(const std::string& rideLine);

// Reads a run for --replay: nullptr with the message (file, damage, or both simulation
// versions) in `error`.
std::shared_ptr<const runfile::Run> loadReplay(const std::string& path, std::string& error);

}  // namespace app
