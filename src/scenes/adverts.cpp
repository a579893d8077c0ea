#include "scenes/adverts.h"

#include "ads/advert_texts.h"
#include "ads/rate_b.h"
#include "ads/reklam.h"
#include "ads/url.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/pressable_control.h"
#include "platform/ui/ui_builder.h"
#include "playerdata/pref_keys.h"

namespace scenes {

using namespace platform;
namespace ub = platform::uibuild;

ads::Reklam& addAdvertManager(Scene& scene) {
  Node& n = scene.createRoot("Reklam");
  auto& manager = n.addComponent<ads::Reklam>();
  manager.bannerID = "house-banner";
  manager.interstitialID = "house-interstitial";
  manager.testMod = false;
  manager.testDeviceID = "";
  return manager;
}

namespace {

Node& menuButton(Node& canvas, const char* name, float x, const std::string& caption, const std::string& language) {
  Node& b = ub::child(canvas, name, {1, 1}, {x, -28}, {250, 64});
  ub::panel(b, {0.09f, 0.11f, 0.15f, 0.82f});
  ub::text(ub::fill(b, "caption"), caption, 28, Color::white(), TextAnchor::MiddleCenter, language);
  return b;
}

}  // namespace

void addRateAndPolicy(Node& canvas) {
  Engine& engine = canvas.scene()->engine();
  const int dil = engine.services().prefs ? engine.services().prefs->getInt(playerdata::keys::dil) : 0;
  const ads::AdvertTexts& t = ads::advertTexts(dil);

  Node& rate = menuButton(canvas, "RateButton", -296, std::string("\u2605 ") + t.rateButton, t.language);
  auto& rateB = rate.addComponent<ads::RateB>();
  auto& click = rate.addComponent<AudioSource>();
  click.playOnAwake = false;
  if (AudioSystem* audio = engine.services().audio) click.clip = audio->clip("sounds/click");
  rate.addComponent<PressableControl>().bind([&rateB] { rateB.onTap(); });

  Node& policy = menuButton(canvas, "PolicyLink", -28, t.policyButton, t.language);
  auto& link = policy.addComponent<ads::url>();
  policy.addComponent<PressableControl>().bind([&link] { link.tikla(); });
}

}  // namespace scenes
