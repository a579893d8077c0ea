/*
 * Records level runs frame by frame and plays them back, checking that the replay ends with the
 * same ride line. The recorder gathers a frame's time scale, input and actions while the frame
 * runs, and joins them into one entry when it ends. The replayer walks the same entries: it hands
 * out the recorded frame length, makes the riding calls before the frame, and feeds input, presses
 * and taps through the input pump. Both sides strip the ride line with outcomeLine, so that a ride
 * made by the autopilot can be compared with a replay that has none.
 */
#include "app/run_record.h"

#include "app/autopilot.h"
#include "app/display.h"

#include <chrono>
#include <thread>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/engine_internals.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/input/input_pump.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/pressable_control.h"
#include "platform/ui/ui_builder.h"
#include "playerdata/pref_keys.h"
#include "riding/keyboard_controls.h"
#include "platform/log/log.h"

#ifndef TRELVAN_VERSION
#define TRELVAN_VERSION "0.0.0"
#endif

namespace app {

namespace {

using runfile::Action;
using platform::Key;

constexpr int kFirstLevel = 1, kRaceTrack = 22;
// The pointer id of a script's presses (input_script.cpp uses the same).
constexpr int kScriptPointer = 9001;

// Scenes 1 to 22 count as levels, the race track included; 0 and 23 do not. It decides both what
// is recorded and which files are accepted for replay.
bool isLevel(int scene) { return scene >= kFirstLevel && scene <= kRaceTrack; }

// Takes the state, not the events: which keys are held and where the pointers are. Key numbers are
// stored in one byte, so Key::Count must not outgrow that. Gamepad and script axes are kept apart
// so that apply can return each to its own source.
runfile::InputState capture(const platform::Input& in) {
  runfile::InputState s;
  for (int k = 1; k < int(Key::Count); ++k)
    if (in.getKey(Key(k))) s.keysHeld.push_back(uint8_t(k));
  const char* axes[2] = {"Horizontal", "Vertical"};
  for (int a = 0; a < 2; ++a) {
    s.gamepad[a] = in.getAxis(axes[a], platform::AxisSource::Gamepad);
    s.script[a] = in.getAxis(axes[a], platform::AxisSource::Script);
  }
  const platform::Vec3 g = in.acceleration();
  s.accel[0] = g.x, s.accel[1] = g.y, s.accel[2] = g.z;
  s.accelSensor = in.hasAccelerometer();
  for (const platform::Pointer& p : in.pointers()) s.pointers.push_back({p.id, p.position.x, p.position.y, p.down});
  return s;
}

void apply(const runfile::InputState& s, platform::Input& in) {
  bool held[size_t(Key::Count)] = {};
  // Numbers outside the key range are dropped here, since they would index past the end of the
  // array.
  for (uint8_t k : s.keysHeld)
    if (k < uint8_t(Key::Count)) held[k] = true;
  // Every key is set, not just the held ones, so a key missing from the recorded list is released.
  for (int k = 1; k < int(Key::Count); ++k) in.setKey(Key(k), held[k]);
  const char* axes[2] = {"Horizontal", "Vertical"};
  for (int a = 0; a < 2; ++a) {
    in.setAxis(axes[a], platform::AxisSource::Gamepad, s.gamepad[a]);
    in.setAxis(axes[a], platform::AxisSource::Script, s.script[a]);
  }
  in.setAcceleration({s.accel[0], s.accel[1], s.accel[2]}, s.accelSensor);
  // Pointers: those gone are released, the others pressed or moved to where they were.
  const std::vector<platform::Pointer> now = in.pointers();
  for (const platform::Pointer& p : now) {
    bool kept = false;
    // A pointer recorded as up counts as gone, just like one that is not recorded at all.
    for (const auto& r : s.pointers) kept = kept || (r.id == p.id && r.down);
    if (!kept && p.down) in.pointerUp(p.id, p.position);
  }
  // A recorded pointer that was already down is moved, and a new one is pressed. With pointer 1
  // down now and 1 and 2 recorded as down, 1 moves and 2 goes down.
  for (const auto& r : s.pointers) {
    const platform::Vec2 at{r.x, r.y};
    bool present = false;
    for (const platform::Pointer& p : now) present = present || (p.id == r.id && p.down);
    if (r.down && !present)
      in.pointerDown(r.id, at);
    else if (r.down)
      in.pointerMove(r.id, at);
  }
}

// The riding controls' calls, as the autopilot made them.
void ride(platform::Engine& engine, Action::Kind kind) {
  platform::Node* g = engine.find("gameScenario");
  if (riding::keyboardControls* c = g ? g->getComponent<riding::keyboardControls>() : nullptr)
    pressRidingControl(*c, kind);
}

// Holds at most one open run, from the frame in which a level becomes the active scene until
// another scene does or the game quits. A closed run goes to last_, replacing the one before, and
// is offered as the level's best.
class Recorder final : public Extension, public ActionLog {
 public:
  Recorder(const Options& options, platform::InputPump& pump, RideReport* report)
      : options_(options), pump_(pump), report_(report) {}

  // The feeder goes in after every extension's (the window, the taps, a script): the state
  // that the frame's behaviours read.
  void started(platform::Engine&) override {
    pump_.addFeeder([this](platform::Input& in) { input_ = capture(in); });
  }

  void action(Action::Kind kind, const std::string& name) override { pending_.push_back({kind, name}); }

  bool beforeFrame(platform::Engine& engine) override {
    const platform::Scene* scene = engine.scenes().activeScene();
    // Closing must come before start(), which empties run_. Going from level 3 to level 4, the run
    // of 3 is stored first and that of 4 begins in the same call; going to scene 0 only closes.
    if (recording_ && scene != scene_) close();
    if (scene != scene_) {
      scene_ = scene;
      if (isLevel(engine.scenes().activeSceneIndex())) start(engine);
    }
    // Read before the frame, since the frame itself may change the scale; the replayer compares at
    // the same point.
    if (recording_) scale_ = engine.time().timeScale();
    return true;
  }

  void afterFrame(platform::Engine& engine, double dt) override {
    if (!recording_) {
      // Actions made outside a level are dropped, or they would land in the first frame of the
      // next run.
      pending_.clear();
      return;
    }
    // A level left running for hours: no file could hold the run, so none is kept.
    if (run_.frames.size() >= runfile::kMaxFrames) {
      platform::log::warning("trelvan", "this level run is too long to record; it is not kept");
      // scene_ keeps its value, so recording stays off until another scene becomes active. A run
      // already in last_ is not touched.
      recording_ = false;
      run_ = {};
      pending_.clear();
      return;
    }
    runfile::Frame f;
    f.dt = dt;
    f.timeScale = scale_;
    f.steps = engine.time().stepsThisFrame();
    f.input = input_;
    f.actions = std::move(pending_);
    // A moved-from vector has no guaranteed content, so it is emptied before the next frame's
    // actions arrive.
    pending_.clear();
    run_.frames.push_back(std::move(f));
    // The frame may have switched scenes. It still belongs to this run, but the bicycle and the
    // ride report must not be read from the next scene.
    if (engine.scenes().activeScene() == scene_) sampleGhost(engine);
    if (engine.scenes().activeScene() == scene_ && report_) {
      std::string line = outcomeLine(report_->rideLine());
      // An empty line leaves the last real one in place, along with its finish data.
      if (!line.empty()) {
        run_.rideLine = std::move(line);
        run_.finished = report_->crossedFinish();
        // Whole milliseconds, rounded: a timer of 83.4567 s is kept as 83457.
        run_.finishMs = run_.finished ? uint32_t(std::lround(double(report_->runTimer()) * 1000)) : 0;
      }
    }
  }

  void finished(platform::Engine&) override {
    // A run still open at quit counts as the last one. Closing it also offers it as the best run,
    // even without --record.
    if (recording_) close();
    if (options_.record.empty()) return;
    if (!last_) {
      platform::log::error("trelvan", "no level was ridden, so nothing was recorded to %s", options_.record.c_str());
      status_ = 1;
      return;
    }
    std::string error;
    if (!runfile::writeFile(options_.record, *last_, error)) {
      platform::log::error("trelvan", "%s", error.c_str());
      status_ = 1;
    }
  }

  int exitStatus() const override { return status_; }

 private:
  // The bicycle's pose for a ghost, every kGhostSampleInterval of the run timer from the go
  // until the finish stops the timer.
  void sampleGhost(platform::Engine& engine) {
    platform::Node* g = engine.find("gameScenario");
    const auto* controls = g ? g->getComponent<riding::keyboardControls>() : nullptr;
    if (!controls || controls->Timer <= 0) return;
    // The interval counts from the last sample, not from fixed marks: if it were 0.1 s and the
    // last sample lay at 2.03, the next would come in the first frame at 2.13 or later. A stopped
    // timer therefore adds no more samples.
    if (!run_.track.empty() && controls->Timer < run_.track.back().timer + runfile::kGhostSampleInterval) return;
    const platform::Node* bike = engine.find("rigid_bike");
    if (!bike) return;
    const platform::Vec3 p = bike->position();
    const platform::Quat q = bike->rotation();
    run_.track.push_back({controls->Timer, {p.x, p.y, p.z}, {q.x, q.y, q.z, q.w}});
  }

  void start(platform::Engine& engine) {
    recording_ = true;
    run_ = {};
    run_.gameVersion = TRELVAN_VERSION;
    run_.scene = engine.scenes().activeSceneIndex();
    const platform::Time& t = engine.time();
    // Clocks and preferences are taken before the level's first recorded frame, so the run holds
    // the state it set out from.
    run_.clock = {t.gameClock(), t.fixedClock(), t.realClock(), t.timeScale(), t.fixedDeltaTime(), t.frameCount()};
    if (const platform::Prefs* prefs = engine.services().prefs) {
      for (const auto& e : prefs->entries()) run_.prefs.push_back({e.key, e.isFloat, e.i, e.f});
      run_.rider = prefs->getInt(playerdata::keys::acilanAdam);
      run_.colour = prefs->getInt(playerdata::keys::secilenRenk);
    }
  }

  void close() {
    recording_ = false;
    // A run without frames is discarded and does not displace the one in last_.
    if (run_.frames.empty()) return;
    last_ = std::make_shared<runfile::Run>(std::move(run_));
    run_ = {};
    keepBest(*last_);
  }

  // The level's best run: a finished run faster than the one kept (or of another simulation
  // version, which can no longer be replayed) takes its place. A file that cannot be read is
  // moved aside, with a message, and the new run is kept.
  void keepBest(const runfile::Run& run) {
    if (!run.finished || run.scene < kFirstLevel || options_.dataDir.empty()) return;
    const std::filesystem::path path = std::filesystem::path(options_.dataDir) / runfile::bestRunFileName(run.scene);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
      std::string error;
      auto best = runfile::readFile(path.string(), error);
      if (!best) {
        const auto aside = path.string() + ".damaged";
        std::filesystem::rename(path, aside, ec);
        platform::log::warning("trelvan", "the best run of level %d could not be read (%s); moved aside to %s",
                     run.scene, error.c_str(), aside.c_str());
      } else if (best->simulationVersion == run.simulationVersion && best->finished &&
                 best->finishMs <= run.finishMs) {
        // A tie keeps the old file: against a best of 83457 ms, another 83457 changes nothing,
        // while 83456 replaces it.
        return;
      }
    }
    std::string error;
    if (!runfile::writeFile(path.string(), run, error))
      platform::log::warning("trelvan", "the best run was not kept: %s", error.c_str());
  }

  // A reference, so the options must outlive the recorder.
  const Options& options_;
  platform::InputPump& pump_;
  RideReport* report_;
  // The scene seen by the latest beforeFrame, level or not; a difference from the active scene
  // marks a change.
  const platform::Scene* scene_ = nullptr;
  bool recording_ = false;
  float scale_ = 1;
  runfile::Run run_;
  std::shared_ptr<runfile::Run> last_;
  runfile::InputState input_;
  std::vector<Action> pending_;
  int status_ = 0;
};

// Plays one recorded run. All steps of a frame read the entry at next_, which moves on only in
// afterFrame. The speed changes just the waiting between frames, never the recorded frame length,
// so the simulation gets the same steps at every speed.
class Replayer final : public Extension {
 public:
  Replayer(std::shared_ptr<const runfile::Run> run, platform::InputPump& pump, RideReport* report,
           const PlayerKeys* keys)
      : run_(std::move(run)), report_(report), keys_(keys) {
    pump.addFeeder([this](platform::Input& in) { feed(in); });
  }

  void started(platform::Engine& engine) override {
    if (!keys_ || !keys_->playerInput()) return;
    // The mark, under the run timer; it lets taps through.
    platform::Node& canvas = engine.scenes().activeScene()->createRoot("ReplayMark");
    canvas.layer = platform::layers::UI;
    canvas.addComponent<platform::Canvas>().sortOrder = 50;
    canvas.addComponent<platform::RectTransform>().stretch();
    platform::Node& label = platform::uibuild::child(canvas, "mark", {0.5f, 0}, {0, 112}, {420, 48});
    mark_ = &platform::uibuild::text(label, "", 34, {1, 0.35f, 0.3f, 1});
    showMark();
    next_time_ = std::chrono::steady_clock::now();
  }

  bool beforeFrame(platform::Engine& engine) override {
    engine_ = &engine;
    // Keys come first, so that a pause takes hold before this frame's riding calls are made.
    if (const platform::Input* in = keys_ ? keys_->playerInput() : nullptr) controls(*in);
    if (paused_) return true;
    if (next_ >= run_->frames.size()) return false;
    const runfile::Frame& f = run_->frames[next_];
    if (engine.time().timeScale() != f.timeScale) diverged("the time scale");
    // Relies on the order of Action's kinds: those before Press are riding calls, made here; the
    // rest wait for feed().
    for (const Action& a : f.actions)
      if (a.kind < Action::Press) ride(engine, a.kind);
    return true;
  }

  bool runOver() const override { return !paused_ && next_ >= run_->frames.size(); }
  bool holdFrame() const override { return paused_; }

  std::optional<double> frameTime() const override {
    if (next_ >= run_->frames.size()) return std::nullopt;
    return run_->frames[next_].dt;
  }

  void afterFrame(platform::Engine& engine, double dt) override {
    if (next_ >= run_->frames.size()) return;
    // In a window the recorded frames play at their own pace times the speed.
    if (keys_ && keys_->playerInput()) {
      // Each due time builds on the previous one, so small delays even out. A frame of 1/60 s at
      // speed 2 is due about 8.3 ms after the last.
      next_time_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(dt / speed_));
      const auto now = std::chrono::steady_clock::now();
      if (next_time_ > now)
        std::this_thread::sleep_until(next_time_);
      else if (now - next_time_ > std::chrono::milliseconds(250))
        next_time_ = now;  // a slow machine does not race to catch up
    }
    if (engine.time().stepsThisFrame() != run_->frames[next_].steps) diverged("the physics steps");
    ++next_;
  }

  void finished(platform::Engine&) override {
    // Stopped before its end (--frames, the window closed): nothing to compare.
    if (next_ < run_->frames.size()) return;
    const std::string line = report_ ? outcomeLine(report_->rideLine()) : std::string();
    // Only the ride line decides the status; an earlier divergence is just named in the message to
    // show where to start looking.
    if (line != run_->rideLine) {
      platform::log::error("trelvan", "the replay did not ride as recorded%s%s\n  recorded: %s\n  replayed: %s",
                   firstDivergence_.empty() ? "" : " (first apart at ", firstDivergence_.empty() ? "" : firstDivergence_.c_str(),
                   run_->rideLine.c_str(), line.c_str());
      status_ = 1;
    }
  }

  int exitStatus() const override { return status_; }

 private:
  // The replay's own keys, read from the player's input (never the game's).
  void controls(const platform::Input& in) {
    using platform::Key;
    if (in.getKeyDown(Key::P)) {
      paused_ = !paused_;
      // Without a fresh start, a pause shorter than the 250 ms limit would be made up by rushing
      // the frames after it.
      next_time_ = std::chrono::steady_clock::now();
    }
    const Key speedKeys[4] = {Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Alpha4};
    const double speeds[4] = {0.5, 1, 2, 4};
    for (int i = 0; i < 4; ++i)
      if (in.getKeyDown(speedKeys[i])) speed_ = speeds[i];
    if (in.anyKeyEdge()) showMark();
  }

  void showMark() {
    if (!mark_) return;
    char text[64];
    if (paused_)
      std::snprintf(text, sizeof text, "REPLAY, paused");
    else
      std::snprintf(text, sizeof text, "REPLAY %g\u00D7", speed_);
    mark_->text = text;
  }

  void feed(platform::Input& in) {
    // The pump may call before the first beforeFrame has set engine_.
    if (next_ >= run_->frames.size() || !engine_) return;
    const runfile::Frame& f = run_->frames[next_];
    apply(f.input, in);
    for (const Action& a : f.actions) {
      // beforeFrame has already made the riding calls; playing them here too would double them.
      if (a.kind < Action::Press) continue;
      platform::Node* n = engine_->find(a.name);
      if (!n) continue;
      if (a.kind == Action::Tap) {
        platform::EngineInternals::dispatchTap(*engine_, *n);
      } else if (auto* c = n->getComponent<platform::PressableControl>()) {
        a.kind == Action::Press ? c->pointerDown(kScriptPointer) : c->pointerUp(kScriptPointer);
      }
    }
  }

  void diverged(const char* what) {
    if (!firstDivergence_.empty()) return;
    // Frames are counted from 1 in the message: with next_ at 41 it reads "the physics steps of
    // frame 42)". The bracket closes the one opened in finished().
    firstDivergence_ = std::string(what) + " of frame " + std::to_string(next_ + 1) + ")";
  }

  std::shared_ptr<const runfile::Run> run_;
  RideReport* report_;
  const PlayerKeys* keys_;
  platform::UIText* mark_ = nullptr;
  bool paused_ = false;
  double speed_ = 1;
  std::chrono::steady_clock::time_point next_time_{};
  platform::Engine* engine_ = nullptr;
  size_t next_ = 0;
  std::string firstDivergence_;
  int status_ = 0;
};

}  // namespace


std::unique_ptr<Extension> makeRecorder(const Options& options, platform::InputPump& pump, RideReport* report,
                                        ActionLog*& log) {
  auto r = std::make_unique<Recorder>(options, pump, report);
  // Points into the returned object, so it is valid only as long as that lives.
  log = r.get();
  return r;
}

std::unique_ptr<Extension> makeReplayer(std::shared_ptr<const runfile::Run> run, platform::InputPump& pump,
                                        RideReport* report, const PlayerKeys* keys) {
  return std::make_unique<Replayer>(std::move(run), pump, report, keys);
}

std::string outcomeLine(const std::string& rideLine) {
  // The autopilot's own figures (its view check, its air time, its rider model), which a
  // replay, driven by no autopilot, lacks.
  std::string out = rideLine;
  // The leading space makes a key match only at the start of a field. "time=83 air=2 crashes=0"
  // loses " air=2", then " crashes=0", and "time=83" remains.
  for (const char* key : {" hidden=", " air=", " rider=", " seed=", " crashes="}) {
    const size_t at = out.find(key);
    if (at == std::string::npos) continue;
    const size_t end = out.find(' ', at + 1);
    out = out.substr(0, at) + (end == std::string::npos ? "" : out.substr(end));
  }
  return out;
}

std::shared_ptr<const runfile::Run> loadReplay(const std::string& path, std::string& error) {
  auto run = runfile::readFile(path, error);
  if (!run) return nullptr;
  // The version is tested first, so a run from another simulation is reported as such before its
  // scene number is judged.
  if (run->simulationVersion != runfile::kSimulationVersion) {
    error = path + ": a run of simulation version " + std::to_string(run->simulationVersion) +
            " (game " + run->gameVersion + "); this game rides simulation version " +
            std::to_string(runfile::kSimulationVersion) + " and cannot replay it";
    return nullptr;
  }
  if (!isLevel(run->scene)) {
    error = path + ": the file is damaged (scene " + std::to_string(run->scene) + " is no level)";
    return nullptr;
  }
  return std::make_shared<const runfile::Run>(std::move(*run));
}

}  // namespace app
