/*
 * Measures the bicycle's speed at each trigger contact and decides whether it counts as a crash.
 */
#include "level/carp_algila.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "level/scene_numbers.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/device/device.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs.h"
#include "playerdata/pref_keys.h"
#include "riding/bike_speed.h"

namespace level {

namespace keys = playerdata::keys;

void carpAlgila::onTriggerEnter(platform::Collider& other) {
  // The speed is stored before the crash test, so speed() also reports slow contacts and contacts
  // with the terrain.
  bikeSpeed = bikeRigid ? riding::roundedKmh(bikeRigid->velocity().length()) : 0;
  // Compared in whole tenths, so that 15.5 itself is never a crash whatever its float spelling.
  if (std::lround(bikeSpeed * 10) <= std::lround(kCrashSpeed * 10) || other.node().tag == "Terrain") return;

  platform::Prefs& p = prefs();
  const float clock = time().time();
  // With olum at 100, the next notice needs a clock above 160. A check of 0 means that no
  // checkpoint has been passed.
  if (scenes().activeSceneIndex() != kOnlineRaceScene && p.getInt(keys::check) >= 1 && p.getInt(keys::Reklam) != 1 &&
      clock > p.getFloat(keys::olum) + kNoticeCooldown) {
    // The time is kept in the preferences, so the cooldown outlasts a scene reload.
    p.setFloat(keys::olum, clock);
    if (Checkkk) Checkkk->setActive(true);
  }
  if (p.getInt(keys::vib) == 0) device().vibrate();
  if (test) {
    platform::Vec3 s = test->localScale();
    test->setLocalScale({s.x, s.x, 1});
  }
}

void carpAlgila::dump(nlohmann::json& out) const { out["bikeSpeed"] = bikeSpeed; }

}  // namespace level
