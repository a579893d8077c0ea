#pragma once
// The autopilot (--autopilot [human]): rides the bicycle by pressing and releasing the on-screen
// controls' operations of keyboardControls (ileri, Geri, Sol, Sag and their releases), never
// by moving the body, brakes to a stop once past the FINISH gate ("FinishGate"; the track's
// end without one), ends the run once the bicycle stands still there (or after 600 s of
// game time), and prints one ride line at quit:
//   ride: distance=<m along the track> speed=<km/h> upright=<yes|no> crashed=<yes|no>
//         finished=<yes|no> time=<ride seconds> [level=<N>] run=<run timer, s>
//         hidden=<s> air=<s>
// On a level it waits out the countdown (the canvas's go) before it presses anything; time
// counts from then. level= names the level (scenes 1 to 21); run= is the run timer of
// keyboardControls, which the finish line stops at the finish. hidden= is the longest time
// (game time, s) the rider stayed hidden from the view on screen, riding, crashed or past the
// finish: over half of the rider's bones behind a collider or a tree's crown; air= the longest
// flight (both wheels off the ground, s).

#include <cstdint>
#include <memory>

#include "app/session.h"
#include "runfile/run_file.h"

namespace riding {
class keyboardControls;
}

namespace app {

// How the autopilot rides. The machine (the defaults) holds a steady line at a steady speed and
// acts at once; a human rider (--autopilot human) plays as a person at the keyboard does.
struct RiderModel {
  uint32_t seed = 0;             // a human's ride: which of its runs (--rider-seed)
  float cruiseKmh = 50;          // pedal below this ...
  float brakeAboveKmh = 58;      // ... brake above this (and before curves, below)
  float lateralAccel = 1.6f;     // m/s^2 allowed in a curve
  float lookAheadMin = 8;        // m of line ahead steered at, at least ...
  float lookAheadTime = 0.9f;    // ... or this many seconds of travel
  float steerBand = 0.04f;       // steering error tolerated before a key is pressed (units of Horizontal)
  float reaction = 0;            // s from seeing to pressing
  float previewSeconds = 3;      // s of travel ahead watched for curves ...
  float previewFarthest = 1e9f;  // ... no farther than this (m)
  float lapseEvery = 0;          // s between lapses on average (0: none), when the keys stay as they were ...
  float lapseLongest = 0;        // ... for 0.5 s up to this
  float misjudge = 0;            // a curve's speed judged for up to this share more grip than allowed
  bool restarts = false;         // back to the checkpoint after a crash ...
  float restartAfter = 0;        // ... this many seconds after it (the restart button)
};
RiderModel machineRider();
RiderModel humanRider(uint32_t seed);

std::unique_ptr<Extension> makeAutopilot(const RiderModel& model = machineRider());

// One of the riding controls' presses or releases (kinds Ileri to SagKalk) on `controls`, as
// the autopilot makes them and a replay makes them again; false for another kind.
bool pressRidingControl(riding::keyboardControls& controls, runfile::Action::Kind kind);

}  // namespace app
