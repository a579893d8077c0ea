#pragma once
// The display of a run: the window (or none with --headless), the renderer, the 3D text
// and UI drawing that feed it, taps on 3D objects, frame pacing and --screenshot.

#include <memory>

#include "app/options.h"
#include "app/session.h"

namespace platform {
class InputPump;
}

namespace app {

std::unique_ptr<Extension> makeDisplay(const Options& options, platform::Engine& engine, platform::InputPump& pump);

}  // namespace app
