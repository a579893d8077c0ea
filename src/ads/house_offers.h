#pragma once
// What the house adverts may offer: the levels, riders and bike colours the player does not
// own, read from the preferences at the moment of asking, in the player's language; and the
// fixed words of the advert and rating screens.

#include <vector>

#include "platform/ads/house_adverts.h"
#include "platform/bridge/custom_rating.h"
#include "platform/core/math.h"

namespace platform {
class Prefs;
}

namespace ads {

// The shop's stock. Levels 2 and up unlock with "Level" + N (level 1 is always open); riders
// and colours are owned with "adam" + index and "bisikletRenk" + index, where index 0 is the
// default in use from the start. The scene content gives the real stock.
struct HouseCatalogue {
  int levels = 21;
  int riders = 4;
  std::vector<platform::Color> bikeColours{{0.80f, 0.10f, 0.10f, 1}, {0.10f, 0.36f, 0.85f, 1},
                                           {0.12f, 0.62f, 0.22f, 1}, {0.98f, 0.80f, 0.10f, 1},
                                           {0.55f, 0.18f, 0.72f, 1}, {0.95f, 0.45f, 0.08f, 1}};
};

std::vector<platform::HouseOffer> houseOffers(const platform::Prefs& prefs, const HouseCatalogue& stock);
platform::HouseTexts houseTexts(const platform::Prefs& prefs);
platform::RatingTexts ratingTexts(const platform::Prefs& prefs);

}  // namespace ads
