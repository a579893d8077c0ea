#pragma once
// The autopilot (--autopilot): rides the bicycle by pressing and releasing the on-screen
// controls' operations of keyboardControls (ileri, Geri, Sol, Sag and their releases), never
// by moving the body, brakes to a stop once past the FINISH gate ("FinishGate"; the track's
// end without one), ends the run once the bicycle stands still there (or after 600 s of
// game time), and prints one ride line at quit:
//   ride: distance=<m along the track> speed=<km/h> upright=<yes|no> crashed=<yes|no>
//         finished=<yes|no> time=<run seconds>

#include <memory>

#include "app/session.h"

namespace app {

std::unique_ptr<Extension> makeAutopilot();

}  // namespace app
