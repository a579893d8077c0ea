/*
 * Passes InsterstitialGoster() on to Reklam and show() to RatePlugin, which also receives bridge_.
 */
#include "ads/advert_hooks.h"

#include "ads/rate_plugin.h"
#include "ads/reklam.h"

namespace ads {

void AdvertHooks::InsterstitialGoster() { Reklam::InsterstitialGoster(); }

void AdvertHooks::show(const std::string& packageId) { RatePlugin::show(bridge_, packageId); }

}  // namespace ads
