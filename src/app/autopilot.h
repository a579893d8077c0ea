#pragma once
// The autopilot (--autopilot): rides the bicycle by pressing and releasing the on-screen
// controls' operations of keyboardControls (ileri, Geri, Sol, Sag and their releases), never
// by moving the body, brakes to a stop once past the FINISH gate ("FinishGate"; the track's
// end without one), ends the run once the bicycle stands still there (or after 600 s of
// game time), and prints one ride line at quit:
//   ride: distance=<m along the track> speed=<km/h> upright=<yes|no> crashed=<yes|no>
//         finished=<yes|no> time=<ride seconds> [level=<N>] run=<run timer, s>
//         hidden=<s>
// On a level it waits out the countdown (the canvas's go) before it presses anything; time
// counts from then. level= names the level (scenes 1 to 21); run= is the run timer of
// keyboardControls, which the finish line stops at the finish. hidden= is the longest time
// (game time, s) the rider stayed hidden from the view on screen, riding, crashed or past the
// finish: over half of the rider's bones behind a collider or a tree's crown.

#include <memory>

#include "app/session.h"
#include "runfile/run_file.h"

namespace riding {
class keyboardControls;
}

namespace app {

std::unique_ptr<Extension> makeAutopilot();

// One of the riding controls' presses or releases (kinds Ileri to SagKalk) on `controls`, as
// the autopilot makes them and a replay makes them again; false for another kind.
bool pressRidingControl(riding::keyboardControls& controls, runfile::Action::Kind kind);

}  // namespace app
