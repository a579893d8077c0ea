/*
 * Holds the latest plug-in object in a static shared pointer, so it outlives the call to show.
 */
#include "ads/rate_plugin.h"

#include "platform/bridge/bridge.h"

namespace ads {

std::shared_ptr<platform::PlatformObject> RatePlugin::jo;

void RatePlugin::show(platform::Bridge* bridge, const std::string& package_name) {
  jo = bridge ? bridge->create("CustomRating") : nullptr;
  if (jo) jo->call("show", {package_name});
}

}  // namespace ads
