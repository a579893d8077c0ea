/*
 * Runs interstitials and the banner through one manager that the static calls reach by `instance`.
 * An interstitial request makes sure an advert exists, then starts a routine that shows it once
 * loaded; the closed handler replaces it with a fresh one. The banner is loaded hidden and kept.
 * Without an advert SDK both pointers stay null.
 */
#include "ads/reklam.h"

#include <nlohmann/json.hpp>

#include "ads/rate_plugin.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/prefs/prefs.h"
#include "playerdata/pref_keys.h"

namespace ads {

Reklam* Reklam::instance = nullptr;

void Reklam::awake() {
  if (!instance) {
    instance = this;
    engine().dontDestroyOnLoad(node());
  } else if (instance != this) {
    // The duplicate's whole node goes, not just this component; its onDestroy then returns early
    // because it is not `instance`.
    engine().destroy(node());
  }
}

void Reklam::start() {
  // The check keeps a duplicate already marked for destruction from asking a second time.
  if (instance == this) RatePlugin::show(engine().services().bridge, kPackageName);
}

void Reklam::onDestroy() {
  // A manager ends only with the run (or a test's engine): the class-wide operations must
  // not reach it afterwards, nor its adverts stay on screen.
  if (instance != this) return;
  instance = nullptr;
  if (interstitialReklam) interstitialReklam->Destroy();
  if (bannerReklam) bannerReklam->Destroy();
  interstitialReklam.reset();
  bannerReklam.reset();
}

platform::AdRequest Reklam::request() const {
  platform::AdRequestBuilder b;
  if (testMod) b.AddTestDevice(platform::AdRequestBuilder::kTestDeviceSimulator).AddTestDevice(testDeviceID);
  return b.Build();
}

void Reklam::BannerReklamAl() {
  platform::AdvertSdk* sdk = engine().services().adverts;
  if (!sdk) return;
  bannerReklam = sdk->createBanner(bannerID, platform::AdSize::SmartBanner, platform::AdPosition::Top);
  bannerReklam->LoadAd(request());
  // Loaded but hidden: only BannerGoster brings it on screen.
  bannerReklam->Hide();
}

void Reklam::InterstitialReklamAl() {
  if (interstitialReklam) interstitialReklam->Destroy();
  platform::AdvertSdk* sdk = engine().services().adverts;
  // The old advert goes first: the SDK may still call out of it.
  interstitialReklam.reset();
  if (!sdk) return;
  interstitialReklam = sdk->createInterstitial(interstitialID);
  // Removing before adding keeps this manager registered once, so one close loads one advert.
  interstitialReklam->removeClosedHandler(*this);
  interstitialReklam->addClosedHandler(*this);
  interstitialReklam->LoadAd(request());
}

// The reload destroys the advert held until now, so the sender must not be used after it.
void Reklam::InterstitialDelegate(platform::InterstitialAd&, const platform::AdEventArgs&) { InterstitialReklamAl(); }

void Reklam::InsterstitialGoster() {
  // A stored value of 1 turns interstitial requests off.
  if (!instance || instance->prefs().getInt(playerdata::keys::Reklam) == 1) return;
  if (!instance->interstitialReklam) instance->InterstitialReklamAl();
  // Stopping the earlier wait leaves one routine at most: two requests before loading ends give
  // one show, not two.
  instance->stopRoutine(instance->wait_);
  instance->wait_ = instance->startRoutine(instance->interstitialWait());
}

platform::Routine Reklam::interstitialWait() {
  for (;;) {
    // The pointer is read again each frame because the advert may be replaced or absent between
    // frames; a null one just prolongs the wait.
    if (interstitialReklam && interstitialReklam->IsLoaded()) {
      interstitialReklam->Show();
      co_return;
    }
    co_await platform::NextFrame{};
  }
}

void Reklam::BannerGoster() {
  if (!instance) return;
  if (!instance->bannerReklam) instance->BannerReklamAl();
  if (instance->bannerReklam) instance->bannerReklam->Show();
}

void Reklam::BannerGizle() {
  if (instance && instance->bannerReklam) instance->bannerReklam->Hide();
}

void Reklam::dump(nlohmann::json& out) const {
  out["instance"] = instance == this;
  out["bannerID"] = bannerID;
  out["interstitialID"] = interstitialID;
  out["testMod"] = testMod;
  out["banner"] = bool(bannerReklam);
  out["interstitialLoaded"] = interstitialReklam && interstitialReklam->IsLoaded();
}

}  // namespace ads
