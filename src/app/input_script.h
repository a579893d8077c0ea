#pragma once
// The simulated player (--input-script FILE), for tests and checks. One step per line:
//
//   <seconds> <action>     seconds of game time since the scene started (the clock restarts
//                          whenever another scene becomes active)
//   scene <N>              waits until scene N is active, then restarts the clock
//   until <NAME>           waits until an active object NAME exists (a panel that an answer
//                          from the network shows, say), then restarts the clock
//   until <NAME> has <T>   the same, and its screen or 3D text contains T
//
// Actions: tap NAME (the active 3D object NAME, the first in scene order), press NAME and
// release NAME (an on-screen control by its object name), key down KEY and key up KEY (SDL key
// names: "Up", "Left", "Space", "Escape", "Return", "L", "2", "Left Shift"...), axis NAME VALUE
// ("Horizontal" or "Vertical", -1..1), accel X Y Z (g), autopilot on|off, quit. Blank lines
// and lines starting with '#' are skipped. A bad line is refused before the run starts (exit
// status 2); a step whose object is not there when its time comes ends the run (status 3).
// Both messages name the file and the line.

#include <memory>
#include <string>
#include <vector>

#include "app/session.h"

namespace platform {
class Engine;
class InputPump;
}  // namespace platform

namespace app {

class ActionLog;
class AutopilotSwitch;

struct ScriptStep {
  enum class Kind { Wait, Tap, Press, Release, KeyDown, KeyUp, Axis, Accel, Autopilot, Quit, Scene, Until };
  Kind kind = Kind::Wait;
  int line = 0;       // 1-based line of the file
  double time = 0;    // s since the scene started
  std::string name;   // object, key or axis name
  std::string text;   // until: what the object's text must contain (empty: anything)
  float values[3]{};  // axis value; acceleration
  int key = 0;        // platform::Key
  bool on = false;    // autopilot on
  int scene = 0;      // scene N
};

// Reads a script; on a bad line returns false with "FILE:LINE: why" in `error`.
bool parseInputScript(const std::string& text, const std::string& fileName, std::vector<ScriptStep>& out,
                      std::string& error);

// The extension that plays a parsed script. `autopilot` (may be null) is switched by the
// autopilot steps; `log` (may be null) is told of every press, release and tap.
std::unique_ptr<Extension> makeInputScript(std::vector<ScriptStep> steps, std::string fileName,
                                           platform::InputPump& pump, AutopilotSwitch* autopilot,
                                           ActionLog* log = nullptr);

}  // namespace app
