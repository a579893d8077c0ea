/*
 * Shows the stored balance and drinks, and sells or selects riders and bike colours. The
 * preferences are the shared state: the button writes them and the displays read them again every
 * frame, so a purchase appears without a call between them.
 */
#include "garage/wallet.h"

#include <nlohmann/json.hpp>

#include "platform/core/node.h"
#include "platform/prefs/prefs.h"
#include "playerdata/pref_keys.h"
#include "playerdata/presentation.h"

namespace garage {

namespace keys = playerdata::keys;

bool owned(const platform::Prefs& prefs, bool bikeColour, int index) {
  if (index == 0) return true;
  return prefs.getInt(bikeColour ? keys::bisikletRenk(index) : keys::adam(index)) == 1;
}

void monney::update() { playerdata::setText(&node(), std::to_string(prefs().getInt(keys::money))); }

void money::update() {
  playerdata::setText(&node(), iccek ? std::to_string(prefs().getInt(keys::money))
                                     : "x" + std::to_string(prefs().getInt(keys::icecek)));
}

void AdamAl::onTap() {
  const std::string ownKey = BisikletRengi ? keys::bisikletRenk(deger) : keys::adam(deger);
  const std::string_view useKey = BisikletRengi ? keys::secilenRenk : keys::acilanAdam;
  const bool have = owned(prefs(), BisikletRengi, deger);
  // An owned item is put in use whatever the balance is; the test of the balance below matters
  // only for a purchase.
  if (have) prefs().setInt(useKey, deger);
  // With a price of 500, a balance of 500 buys nothing and one of 501 leaves 1.
  if (prefs().getInt(keys::money) > Para) {
    // Without this return, a second tap would charge for the item again.
    if (have) return;
    // The purchase, its payment and the choice belong together.
    platform::Prefs::Transaction purchase(prefs());
    prefs().setInt(ownKey, 1);
    prefs().setInt(keys::money, prefs().getInt(keys::money) - Para);
    prefs().setInt(useKey, deger);
    if (Dollar) Dollar->setActive(false);
  }
}

void AdamAl::dump(nlohmann::json& out) const {
  out["deger"] = deger;
  out["Para"] = Para;
  out["BisikletRengi"] = BisikletRengi;
}

}  // namespace garage
