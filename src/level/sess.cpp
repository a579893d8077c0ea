/*
 * Mutes the master volume at scene start if the stored flag is 1, and otherwise leaves it alone.
 */
#include "level/sess.h"

#include "platform/audio/audio_system.h"
#include "platform/prefs/prefs.h"
#include "playerdata/pref_keys.h"

namespace level {

void sess::start() {
  if (prefs().getInt(playerdata::keys::sound) == 1) audio().setMasterVolume(0);
}

}  // namespace level
