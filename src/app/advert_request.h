#pragma once
// --show-advert interstitial|banner|rating: at start, asks the advert manager for an
// interstitial or its banner, or asks for the rating dialog, as the game's own callers do.
// A run that starts outside the main menu has no manager yet; it gets the menu's, as if the
// player had come from the menu (whose manager asks for the rating dialog in its first frame).

#include <memory>
#include <string>

#include "app/session.h"

namespace app {

std::unique_ptr<Extension> makeAdvertRequest(const std::string& kind);

}  // namespace app
