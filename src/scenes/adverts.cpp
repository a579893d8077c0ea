/*
 * Attaches the main menu's advert behaviours to scene nodes and gathers what the house adverts can
 * offer from the scene tables. The functions keep no state of their own and can be called
 * independently.
 */
#include "scenes/adverts.h"

#include "ads/house_offers.h"
#include "ads/link_caption.h"
#include "ads/rate_b.h"
#include "ads/reklam.h"
#include "ads/url.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "scenes/bike_colours.h"
#include "scenes/level_table.h"
#include "scenes/rider_table.h"

namespace scenes {

using namespace platform;

ads::Reklam& addAdvertManager(Scene& scene) {
  Node& n = scene.createRoot("Reklam");
  auto& manager = n.addComponent<ads::Reklam>();
  manager.bannerID = "house-banner";
  manager.interstitialID = "house-interstitial";
  manager.testMod = false;
  manager.testDeviceID = "";
  return manager;
}

// Each node gets its action and a caption component, whose `which` must match that action.
void addRateAndPolicy(Node& rate, Node& policy) {
  rate.addComponent<ads::RateB>();
  rate.addComponent<ads::LinkCaption>().which = ads::LinkCaption::Which::Rate;
  policy.addComponent<ads::url>();
  policy.addComponent<ads::LinkCaption>().which = ads::LinkCaption::Which::Policy;
}

// Levels and riders go in as counts, colours as a copied list.
ads::HouseCatalogue houseCatalogue() {
  ads::HouseCatalogue stock;
  stock.levels = kLevelTableSize;
  stock.riders = int(kRiderPrices.size());
  stock.bikeColours.assign(kBikeColours.begin(), kBikeColours.end());
  return stock;
}

}  // namespace scenes
