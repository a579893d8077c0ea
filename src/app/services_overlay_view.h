#pragma once
// The game-services screens (invite screen, inbox, leaderboards) drawn over whatever scene
// runs: a card in the middle of the screen with the title, the numbered entries and the keys.
// 1-9 pick an entry (the inbox takes it at once; the invite screen marks up to its number of
// picks, Return sends them), Return closes the leaderboards, Escape closes any of them.

#include <memory>

#include "app/session.h"

namespace platform {
class InputPump;
class ServicesClient;
}  // namespace platform

namespace app {

// While a screen is open it holds the keyboard (the scene under it sees no key).
std::unique_ptr<Extension> makeServicesOverlayView(platform::ServicesClient& games, platform::InputPump& pump);

}  // namespace app
