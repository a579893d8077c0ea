#include "scenes/adverts.h"

#include "ads/link_caption.h"
#include "ads/rate_b.h"
#include "ads/reklam.h"
#include "ads/url.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/pressable_control.h"
#include "platform/ui/ui_builder.h"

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

// A button whose caption the stored language chooses as the menu starts.
Node& menuButton(Node& canvas, const char* name, float x, ads::LinkCaption::Which which) {
  Node& b = ub::child(canvas, name, {1, 1}, {x, -28}, {320, 64});
  ub::panel(b, {0.09f, 0.11f, 0.15f, 0.82f});
  Node& caption = ub::fill(b, "caption");
  ub::text(caption, "", 26, Color::white());
  caption.addComponent<ads::LinkCaption>().which = which;
  return b;
}

}  // namespace

void addRateAndPolicy(Node& canvas) {
  Engine& engine = canvas.scene()->engine();
  Node& rate = menuButton(canvas, "RateButton", -364, ads::LinkCaption::Which::Rate);
  auto& rateB = rate.addComponent<ads::RateB>();
  auto& click = rate.addComponent<AudioSource>();
  click.playOnAwake = false;
  if (AudioSystem* audio = engine.services().audio) click.clip = audio->clip("sounds/click");
  rate.addComponent<PressableControl>().bind([&rateB] { rateB.onTap(); });

  Node& policy = menuButton(canvas, "PolicyLink", -28, ads::LinkCaption::Which::Policy);
  auto& link = policy.addComponent<ads::url>();
  policy.addComponent<PressableControl>().bind([&link] { link.tikla(); });
}

}  // namespace scenes
