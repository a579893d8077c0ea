#pragma once
// The first-launch block: writes the initial values the first time the game runs (and
// again after a full data reset, when "ilkBas" is absent once more).

#include "platform/device/device.h"

namespace platform {
class Prefs;
}

namespace playerdata {

// Graphics quality chosen from the hardware: fast means at least 2001 MHz and 1301 MB.
int qualityForHardware(int processorCount, int frequencyMHz, int memoryMB);
// Interface language value ("dil") for a device language; unlisted languages get English (3).
int dilForLanguage(platform::Language language);
// Runs the block when "ilkBas" reads 0; returns whether it ran. Its writes commit together:
// after a kill at any moment the store holds all of them or none.
bool runFirstLaunchBlock(platform::Prefs& prefs, platform::Device& device);

}  // namespace playerdata
