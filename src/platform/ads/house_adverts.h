#pragma once
// The project's own advert backend for the desktop: "house" adverts made from the game's own
// content. Each advert offers one thing the player has not got yet (a level, a rider, a bike
// colour); the game supplies that list as it stands at the moment of asking, and the texts in
// the player's language. Loads complete after a settable delay of real time (or fail, for
// tests), handed over in the frame's input step. A shown interstitial covers the screen over
// the game, with a close control that appears after a short delay; the banner is a strip at
// the top of the screen. Both live among the objects that survive scene loads, so a scene
// change does not take them off the screen.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/advert_sdk.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace platform {

class Node;

// One thing a house advert can offer.
struct HouseOffer {
  std::string id;                        // what it offers as the game names it ("Level7", "adam2"); stable
  std::string headline;                  // "New level"
  std::string title;                     // "Level 7"
  std::string line;                      // where to get it: "Unlock it in the level menu"
  Color accent{0.95f, 0.62f, 0.08f, 1};  // the card's colour; a bike colour shows itself
};

// The fixed words of the advert screens in the player's language.
struct HouseTexts {
  std::string advert = "Advert";  // the tag every advert carries
  std::string close = "Close";
  std::string language;  // BCP 47 shaping hint of the texts ("ar", "zh-Hans"); empty: none
};

struct HouseAdvertSettings {
  float loadDelaySeconds = 1.0f;   // real seconds from LoadAd to the result, >= 0
  bool failEveryLoad = false;      // every load ends unloaded (no advert to give)
  float closeDelaySeconds = 2.5f;  // real seconds from showing an interstitial to its close control
  // What the player does not own now; asked at each load and again at each show. Unset or
  // empty: there is nothing to advertise and loads fail.
  std::function<std::vector<HouseOffer>()> offers;
  std::function<HouseTexts()> texts;
};

class HouseAdverts final : public AdvertSdk, public Subsystem {
 public:
  HouseAdverts(Engine& engine, HouseAdvertSettings settings);
  ~HouseAdverts() override;
  HouseAdverts(const HouseAdverts&) = delete;
  HouseAdverts& operator=(const HouseAdverts&) = delete;

  HouseAdvertSettings& settings() { return settings_; }

  std::unique_ptr<BannerView> createBanner(const std::string& adUnitId, AdSize size, AdPosition position) override;
  std::unique_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) override;

  // Hands over the loads that have completed and shows the close control when its time
  // has come.
  void processInput() override;

  // What the player sees, for tests and checks.
  bool interstitialOnScreen() const;
  bool closeControlShown() const;
  bool bannerOnScreen() const;
  // The offer on screen ("" when none), of the interstitial and of the banner.
  std::string interstitialOffer() const;
  std::string bannerOffer() const;
  // The close control's action (a tap on it).
  void closeInterstitial();
  // Every request given to LoadAd so far, in order.
  const std::vector<AdRequest>& requests() const { return requests_; }

  struct Advert;  // one banner or interstitial (defined in the .cpp)

 private:
  class Banner;
  class Interstitial;
  void load(Advert& a, const AdRequest& request);
  void complete(Advert& a);
  void showInterstitial(Advert& a);
  void updateBanner(Advert& a);
  void takeDown(Advert& a);
  void tie(Advert& a);
  const HouseOffer* pickOffer(const std::vector<HouseOffer>& offers, const std::string& preferred);
  HouseTexts texts() const;
  Node& buildInterstitialView(const HouseOffer& offer, const HouseTexts& texts);
  Node& buildBannerView(const HouseOffer& offer, const HouseTexts& texts);

  Engine& engine_;
  HouseAdvertSettings settings_;
  std::vector<std::shared_ptr<Advert>> adverts_;
  std::vector<AdRequest> requests_;
  unsigned picks_ = 0;  // rotates through the offers from one load to the next
};

}  // namespace platform
