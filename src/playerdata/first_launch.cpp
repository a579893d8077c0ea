#include "playerdata/first_launch.h"

#include "platform/prefs/prefs.h"
#include "playerdata/pref_keys.h"

namespace playerdata {

int qualityForHardware(int processorCount, int frequencyMHz, int memoryMB) {
  bool fast = frequencyMHz >= 2001 && memoryMB >= 1301;
  if (processorCount >= 4) return fast ? 2 : 1;
  if (processorCount >= 2) return fast ? 1 : 0;
  return 0;
}

int dilForLanguage(platform::Language language) {
  using L = platform::Language;
  switch (language) {
    case L::Turkish:
      return 1;
    case L::English:
      return 3;
    case L::French:
      return 4;
    case L::German:
      return 5;
    case L::Arabic:
      return 6;
    case L::Spanish:
      return 7;
    case L::ChineseSimplified:
      return 8;
    case L::Portuguese:
      return 9;
    case L::Russian:
      return 10;
    default:
      return 3;
  }
}

bool runFirstLaunchBlock(platform::Prefs& prefs, platform::Device& device) {
  if (prefs.getInt(keys::ilkBas) != 0) return false;
  // One commit for the whole block: a launch killed part-way must not leave "ilkBas" stored
  // without the money, language and control mode, which would then never be written.
  platform::Prefs::Transaction block(prefs);
  prefs.setInt(keys::Slow, 3);
  prefs.setInt(keys::sens, 1);
  prefs.setInt(keys::level(1), 1);
  prefs.setInt(keys::quality,
               qualityForHardware(device.processorCount(), device.processorFrequencyMHz(), device.systemMemoryMB()));
  prefs.setFloat(keys::olum, 0.0f);
  prefs.setInt(keys::ilkBas, 1);
  prefs.setInt(keys::money, 250);
  prefs.setInt(keys::dil, dilForLanguage(device.deviceLanguage()));
  prefs.setInt(keys::kontrol, 2);
  return true;
}

}  // namespace playerdata
