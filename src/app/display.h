#pragma once
// The display of a run: the window (or none with --headless), the renderer, the 3D text
// and UI drawing that feed it, taps on 3D objects, frame pacing and --screenshot.

#include <memory>

#include "app/options.h"
#include "app/session.h"

namespace platform {
class InputPump;
}

namespace platform {
class Input;
}

namespace app {

// A replay in a window: the player's keys go to this input, not to the game's, which gets the
// recorded input alone (the replay's keys: pause, speeds).
class PlayerKeys {
 public:
  virtual const platform::Input* playerInput() const = 0;

 protected:
  ~PlayerKeys() = default;
};

std::unique_ptr<Extension> makeDisplay(const Options& options, platform::Engine& engine, platform::InputPump& pump);

}  // namespace app
