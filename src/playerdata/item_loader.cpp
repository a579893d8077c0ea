#include "playerdata/item_loader.h"

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "playerdata/first_launch.h"
#include "playerdata/pref_keys.h"

namespace playerdata {

void ItemLoader::awake() {
  // The game clock reads exactly 0 only in the first frame of a launch.
  if (time().time() == 0.0f && Panel) Panel->setActive(true);
  runFirstLaunchBlock(prefs(), device());
  diller = prefs().getInt(keys::dil);
}

void ItemLoader::dump(nlohmann::json& out) const {
  out["diller"] = diller;
  out["menu"] = menu;
}

}  // namespace playerdata
