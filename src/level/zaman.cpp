/*
 * Trades a stored charge for a stretch of slowed time: SlowMotion() spends the charge and sets the
 * time scale, update() adds up scaled frame time and puts the scale back to 1, and `basla` tells
 * update() whether a stretch is running.
 */
#include "level/zaman.h"

#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "playerdata/pref_keys.h"
#include "riding/presentation.h"

namespace level {

namespace keys = playerdata::keys;

void zaman::showCharges() { riding::setText(te, "x" + std::to_string(prefs().getInt(keys::Slow))); }

void zaman::start() { showCharges(); }

void zaman::SlowMotion() {
  const int charges = prefs().getInt(keys::Slow);
  // Without a charge nothing changes, so the stored count cannot drop below zero here.
  if (charges <= 0) return;
  prefs().setInt(keys::Slow, charges - 1);
  showCharges();
  Zamann = 0;
  time().setTimeScale(kSlowScale);
  basla = true;
}

void zaman::update() {
  if (!basla) return;
  Zamann += time().deltaTime();
  // After 2 game seconds the bar stands at (5 - 2) / 5 = 0.6.
  if (image) image->setLocalScale({(kDuration - Zamann) / kDuration, 1, 1});
  if (Zamann > kDuration) {
    basla = false;
    time().setTimeScale(1);
  }
}

void zaman::dump(nlohmann::json& out) const {
  out["basla"] = basla;
  out["Zamann"] = Zamann;
}

}  // namespace level
