/*
 * Turns a text script into a list of steps and plays them back during a run. Parsing checks each
 * line and stops at the first bad one; playback walks the list in order, so a step that is not yet
 * due holds up those behind it. Before each frame the due steps are taken and their input is
 * queued as closures, which the input pump's feeder then applies in the input phase. Step times
 * count from a shared start mark, moved by a change of scene and by the scene and until steps.
 */
#include "app/input_script.h"

#include "app/run_record.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "app/autopilot.h"
#include "platform/core/engine.h"
#include "platform/core/engine_internals.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/input/input_pump.h"
#include "platform/text/text3d.h"
#include "platform/ui/pressable_control.h"
#include "platform/ui/ui_text.h"
#include "platform/log/log.h"

namespace app {

namespace {

using platform::Key;

// A finite number that is the whole of `word`.
bool number(const std::string& word, double& out) {
  // An empty word must be refused here: strtod would leave end at the terminator and the test
  // below would pass it as 0.
  if (word.empty()) return false;
  char* end = nullptr;
  out = std::strtod(word.c_str(), &end);
  // The end test refuses trailing characters, so "1.5s" and "3 x" fail; isfinite refuses "inf",
  // "nan" and values that overflow a double.
  return *end == '\0' && std::isfinite(out);
}

// Takes what is left of the line, inner blanks included, so object names may contain spaces.
// Blanks at both ends go, and so does the '\r' of a script with Windows line ends. Gives an empty
// string when nothing is left.
std::string rest(std::istringstream& in) {
  std::string r;
  std::getline(in >> std::ws, r);
  while (!r.empty() && (r.back() == ' ' || r.back() == '\t' || r.back() == '\r')) r.pop_back();
  return r;
}

}  // namespace

// Appends to out as it goes, so after a failure out still holds the steps before the bad line, and
// error reads "file:line: why". Blank lines and lines starting with '#' are skipped but counted.
// Step times need not rise: a step with a smaller time than the one before it simply follows at
// once.
bool parseInputScript(const std::string& text, const std::string& fileName, std::vector<ScriptStep>& out,
                      std::string& error) {
  std::istringstream lines(text);
  std::string raw;
  int number_ = 0;
  auto fail = [&](const std::string& why) {
    error = fileName + ":" + std::to_string(number_) + ": " + why;
    return false;
  };
  while (std::getline(lines, raw)) {
    ++number_;
    std::istringstream in(raw);
    std::string first;
    if (!(in >> first) || first[0] == '#') continue;
    ScriptStep step;
    step.line = number_;
    if (first == "scene") {
      double n = 0;
      std::string word = rest(in);
      if (!number(word, n) || n < 0 || n != std::floor(n)) return fail("scene needs a scene number: '" + raw + "'");
      step.kind = ScriptStep::Kind::Scene;
      step.scene = int(n);
      out.push_back(step);
      continue;
    }
    if (first == "until") {
      step.kind = ScriptStep::Kind::Until;
      step.name = rest(in);
      // Splits at the first " has " (5 characters): "Score has 10" gives the name "Score" and the
      // text "10". The text is copied out before the name is cut, as the cut drops it. With
      // nothing after "has", the trimmed line has no match and the whole of it stays the name.
      if (const auto has = step.name.find(" has "); has != std::string::npos) {
        step.text = step.name.substr(has + 5);
        step.name.resize(has);
      }
      if (step.name.empty()) return fail("until needs an object name");
      out.push_back(step);
      continue;
    }
    if (!number(first, step.time) || step.time < 0) return fail("a step starts with a time in seconds: '" + raw + "'");
    std::string action;
    if (!(in >> action)) return fail("no action after the time");
    if (action == "tap" || action == "press" || action == "release") {
      step.kind = action == "tap"     ? ScriptStep::Kind::Tap
                  : action == "press" ? ScriptStep::Kind::Press
                                      : ScriptStep::Kind::Release;
      step.name = rest(in);
      if (step.name.empty()) return fail(action + " needs an object name");
    } else if (action == "key") {
      std::string dir;
      in >> dir;
      if (dir != "down" && dir != "up") return fail("key needs 'down' or 'up'");
      step.kind = dir == "down" ? ScriptStep::Kind::KeyDown : ScriptStep::Kind::KeyUp;
      step.name = rest(in);
      const Key k = platform::keyFromName(step.name);
      if (k == Key::None) return fail("unknown key name '" + step.name + "'");
      step.key = int(k);
    } else if (action == "axis") {
      std::string value;
      in >> step.name >> value;
      double v = 0;
      if (step.name != "Horizontal" && step.name != "Vertical") return fail("axis needs Horizontal or Vertical");
      if (!number(value, v) || v < -1 || v > 1 || !rest(in).empty()) return fail("axis needs a value in -1..1");
      step.kind = ScriptStep::Kind::Axis;
      step.values[0] = float(v);
    } else if (action == "accel") {
      step.kind = ScriptStep::Kind::Accel;
      for (float& c : step.values) {
        std::string word;
        double v = 0;
        in >> word;
        if (!number(word, v)) return fail("accel needs three numbers (g)");
        c = float(v);
      }
      if (!rest(in).empty()) return fail("accel needs three numbers (g)");
    } else if (action == "autopilot") {
      const std::string onOff = rest(in);
      if (onOff != "on" && onOff != "off") return fail("autopilot needs 'on' or 'off'");
      step.kind = ScriptStep::Kind::Autopilot;
      step.on = onOff == "on";
    } else if (action == "quit") {
      if (!rest(in).empty()) return fail("quit takes nothing after it");
      step.kind = ScriptStep::Kind::Quit;
    } else {
      return fail("unknown action '" + action + "'");
    }
    out.push_back(step);
  }
  return true;
}

namespace {

// What an object shows: its screen text or its 3D text.
std::string shownText(const platform::Node& n) {
  // Screen text wins when an object has both. An object with neither shows an empty string, which
  // keeps an until step with a text waiting.
  if (const auto* t = n.getComponent<platform::UIText>()) return t->text;
  if (const auto* t = n.getComponent<platform::Text3D>()) return t->text;
  return {};
}

// A pointer id no mouse or touch uses, so that the script's presses never mix with a player's.
constexpr int kScriptPointer = 9001;

// Plays the steps. The feeder given to the pump captures this object, so it must live as long as
// the pump may call it. The autopilot switch and the action log are not owned and may be null.
class InputScript final : public Extension {
 public:
  InputScript(std::vector<ScriptStep> steps, std::string file, platform::InputPump& pump, AutopilotSwitch* autopilot,
              ActionLog* log)
      : steps_(std::move(steps)), file_(std::move(file)), autopilot_(autopilot), log_(log) {
    // Input steps are applied in the frame's input phase, as a player's would be.
    pump.addFeeder([this](platform::Input& in) { feed(in); });
  }

  // Runs every step that is due, possibly several in one frame. Gives false after a quit step or
  // when a named object is missing.
  bool beforeFrame(platform::Engine& engine) override {
    engine_ = &engine;
    // Must come before the steps are looked at, so that times in a newly active scene are not
    // measured from the old scene's start.
    trackScene(engine);
    while (next_ < steps_.size()) {
      const ScriptStep& s = steps_[next_];
      if (s.kind == ScriptStep::Kind::Scene) {
        // Leaving the loop keeps next_ in place, so the same step is tried again next frame, with
        // no time limit.
        if (engine.scenes().activeSceneIndex() != s.scene) break;
        sceneStart_ = engine.time().gameClock();
        ++next_;
        continue;
      }
      if (s.kind == ScriptStep::Kind::Until) {
        const platform::Node* n = engine.find(s.name);
        if (!n || (!s.text.empty() && shownText(*n).find(s.text) == std::string::npos)) break;
        // Restarts the count: if the wait ends at clock 12.0, a following step at 1.5 is due at
        // 13.5.
        sceneStart_ = engine.time().gameClock();
        ++next_;
        continue;
      }
      // The small tolerance keeps rounding from costing a frame: an elapsed 0.9999999999 counts as
      // 1.0.
      if (engine.time().gameClock() - sceneStart_ + 1e-9 < s.time) break;
      ++next_;
      if (!run(engine, s)) return false;
    }
    return !quit_;
  }

  int exitStatus() const override { return status_; }

 private:
  void trackScene(platform::Engine& engine) {
    const platform::Scene* active = engine.scenes().activeScene();
    if (active != scene_) {
      scene_ = active;
      sceneStart_ = engine.time().gameClock();
    }
  }

  // Always gives false, so that run can return it straight on and beforeFrame ends with it.
  bool missing(const ScriptStep& s, const char* what) {
    platform::log::error("trelvan", "%s:%d: no %s named '%s' at %.2f s", file_.c_str(), s.line, what, s.name.c_str(),
                 s.time);
    status_ = 3;
    return false;
  }

  // Looks up objects now but leaves their input to feed, through pending_ or inputs_. Gives false
  // when a named object is missing.
  bool run(platform::Engine& engine, const ScriptStep& s) {
    using K = ScriptStep::Kind;
    switch (s.kind) {
      case K::Tap: {
        platform::Node* n = engine.find(s.name);
        if (!n) return missing(s, "active object");
        // Dispatched in the input phase; an object destroyed before then is skipped.
        pending_.push_back([this, &engine, target = platform::Ref<platform::Node>(n), name = s.name] {
          platform::Node* t = target;
          if (!t) return;
          platform::EngineInternals::dispatchTap(engine, *t);
          // Logged after the dispatch, so a tap skipped for a destroyed object leaves no entry.
          if (log_) log_->action(runfile::Action::Tap, name);
        });
        return true;
      }
      case K::Press:
      case K::Release: {
        platform::Node* n = engine.find(s.name);
        // An object that exists but has no pressable control is reported as missing too.
        platform::PressableControl* c = n ? n->getComponent<platform::PressableControl>() : nullptr;
        if (!c) return missing(s, "on-screen control");
        const bool down = s.kind == K::Press;
        pending_.push_back([this, control = platform::Ref<platform::PressableControl>(c), down, name = s.name] {
          platform::PressableControl* t = control;
          if (!t) return;
          down ? t->pointerDown(kScriptPointer) : t->pointerUp(kScriptPointer);
          if (log_) log_->action(down ? runfile::Action::Press : runfile::Action::Release, name);
        });
        return true;
      }
      case K::KeyDown:
      case K::KeyUp: {
        const bool down = s.kind == K::KeyDown;
        const Key k = Key(s.key);
        inputs_.push_back([k, down](platform::Input& in) { in.setKey(k, down); });
        return true;
      }
      case K::Axis: {
        const std::string axis = s.name;
        const float v = s.values[0];
        inputs_.push_back([axis, v](platform::Input& in) { in.setAxis(axis, platform::AxisSource::Script, v); });
        return true;
      }
      case K::Accel: {
        const platform::Vec3 g{s.values[0], s.values[1], s.values[2]};
        inputs_.push_back([g](platform::Input& in) { in.setAcceleration(g, true); });
        return true;
      }
      case K::Autopilot:
        // Takes effect at once rather than in the input phase; without an autopilot the step does
        // nothing.
        if (autopilot_) autopilot_->setEngaged(s.on);
        return true;
      case K::Quit:
        // Only sets a flag, so later steps already due in this frame still run before beforeFrame
        // gives false.
        quit_ = true;
        return true;
      // Scene and until steps are consumed in beforeFrame and do not reach this switch.
      case K::Scene:
      case K::Until:
      case K::Wait:
        return true;
    }
    return true;
  }

  // The input phase of the frame: keys, axes and tilt first, then taps and presses (a pressed
  // control's handler sees this frame's keys).
  void feed(platform::Input& in) {
    for (auto& f : inputs_) f(in);
    inputs_.clear();
    // The list is taken out before it is run, so an action queued by a handler meanwhile lands in
    // the emptied list and waits for the next feed instead of disturbing this loop.
    auto actions = std::move(pending_);
    pending_.clear();
    for (auto& a : actions) a();
  }

  std::vector<ScriptStep> steps_;
  std::string file_;
  AutopilotSwitch* autopilot_;
  ActionLog* log_;
  platform::Engine* engine_ = nullptr;
  // Index of the first step not yet taken; it only moves forward.
  size_t next_ = 0;
  const platform::Scene* scene_ = nullptr;
  // Game clock, in seconds, from which step times count.
  double sceneStart_ = 0;
  bool quit_ = false;
  // Becomes 3 once a step names an object that is not found.
  int status_ = 0;
  std::vector<std::function<void(platform::Input&)>> inputs_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace

std::unique_ptr<Extension> makeInputScript(std::vector<ScriptStep> steps, std::string fileName,
                                           platform::InputPump& pump, AutopilotSwitch* autopilot, ActionLog* log) {
  return std::make_unique<InputScript>(std::move(steps), std::move(fileName), pump, autopilot, log);
}

}  // namespace app
