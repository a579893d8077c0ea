/*
 * Builds the house-advert offers and screen words from the preferences, looking the language up on
 * each call so that a change shows at the next one. An item is offered while its key holds
 * anything but 1; levels come first, then riders, then colours.
 */
#include "ads/house_offers.h"

#include "ads/advert_texts.h"
#include "platform/prefs/prefs.h"
#include "playerdata/pref_keys.h"

namespace ads {

namespace keys = playerdata::keys;

std::vector<platform::HouseOffer> houseOffers(const platform::Prefs& prefs, const HouseCatalogue& stock) {
  const AdvertTexts& t = advertTexts(prefs.getInt(keys::dil));
  std::vector<platform::HouseOffer> out;
  for (int n = 2; n <= stock.levels; ++n)
    if (prefs.getInt(keys::level(n)) != 1)
      out.push_back({keys::level(n), t.newLevel, numbered(t.level, n), t.unlockInMenu, {0.95f, 0.62f, 0.08f, 1}});
  // The shown number is one above the key's index: with 4 riders, indices 1 to 3 appear as 2 to 4.
  for (int i = 1; i < stock.riders; ++i)
    if (prefs.getInt(keys::adam(i)) != 1)
      out.push_back({keys::adam(i), t.newRider, numbered(t.rider, i + 1), t.buyInGarage, {0.16f, 0.66f, 0.78f, 1}});
  // The cast keeps the comparison signed; an empty colour list gives no offers.
  for (int i = 1; i < int(stock.bikeColours.size()); ++i)
    if (prefs.getInt(keys::bisikletRenk(i)) != 1)
      out.push_back(
          {keys::bisikletRenk(i), t.newColour, numbered(t.colour, i + 1), t.buyInGarage, stock.bikeColours[i]});
  return out;
}

platform::HouseTexts houseTexts(const platform::Prefs& prefs) {
  const AdvertTexts& t = advertTexts(prefs.getInt(keys::dil));
  return {t.advert, t.close, t.language};
}

platform::RatingTexts ratingTexts(const platform::Prefs& prefs) {
  const AdvertTexts& t = advertTexts(prefs.getInt(keys::dil));
  return {t.rateTitle, t.ratePrompt, t.later, t.language};
}

}  // namespace ads
