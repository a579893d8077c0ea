/*
 * Plays the node's sound if it has one, then hands the engine's bridge to RatePlugin::show.
 */
#include "ads/rate_b.h"

#include "ads/rate_plugin.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"

namespace ads {

void RateB::onTap() {
  if (auto* sound = node().getComponent<platform::AudioSource>()) sound->play();
  RatePlugin::show(engine().services().bridge, kPackageName);
}

}  // namespace ads
