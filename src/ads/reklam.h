#pragma once
// The advert manager: one for the whole run of the app. The first one created becomes
// `instance` and survives every scene load; each later copy (the main menu loaded again) is
// destroyed at once. Other code calls the class-wide operations, which do nothing while there
// is no manager. In its first frame the surviving manager asks for the rating dialog, once
// per run. Interstitials: one is loaded ahead; a request waits, frame by frame and without a
// time limit, until it has loaded and then shows it; closing it loads the next one. The
// banner is made on first show and is then only shown and hidden.

#include <memory>
#include <string>

#include "platform/ads/advert_sdk.h"
#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace ads {

class Reklam : public platform::Behaviour, public platform::InterstitialClosedHandler {
 public:
  static Reklam* instance;  // the single live manager; none before the first one is created

  std::string bannerID;                                          // ad unit identifier of the banner (scene value)
  std::string interstitialID;                                    // ad unit identifier of the interstitial (scene value)
  bool testMod = false;                                          // every request names the test devices
  std::string testDeviceID;                                      // the developer's test phone
  std::unique_ptr<platform::BannerView> bannerReklam;            // made on first show
  std::unique_ptr<platform::InterstitialAd> interstitialReklam;  // replaced after each close

  // Class-wide operations.
  static void InsterstitialGoster();
  static void BannerGoster();
  static void BannerGizle();

  void BannerReklamAl();
  void InterstitialReklamAl();
  void InterstitialDelegate(platform::InterstitialAd& sender, const platform::AdEventArgs& args) override;

  const char* typeName() const override { return "Reklam"; }
  void dump(nlohmann::json& out) const override;
  void awake() override;
  void start() override;
  void onDestroy() override;

 private:
  platform::AdRequest request() const;
  platform::Routine interstitialWait();
  platform::RoutineId wait_{};
};

}  // namespace ads
