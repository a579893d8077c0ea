/*
 * Records the checkpoint just entered, unless its number is the one already stored.
 */
#include "level/checkpoint.h"

#include <nlohmann/json.hpp>

#include "platform/core/node.h"
#include "platform/prefs/prefs.h"
#include "playerdata/pref_keys.h"
#include "riding/presentation.h"

namespace level {

void checkpoint::onTriggerEnter(platform::Collider&) {
  if (!once) return;
  // This return leaves once set: a checkpoint entered again stays silent but armed.
  if (prefs().getInt(playerdata::keys::check) == Check) return;
  prefs().setInt(playerdata::keys::check, Check);
  riding::playSound(&node());
  once = false;
}

void checkpoint::dump(nlohmann::json& out) const {
  out["Check"] = Check;
  out["once"] = once;
}

}  // namespace level
