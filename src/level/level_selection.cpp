/*
 * Steps through the levels by zero-based index, shows the preview, price and lock of the one
 * reached, and sells locked levels for stored money. In the menu, a tap on an arrow works out the
 * new index, passes it to the start button and the other arrow, and gives index and price to the
 * lock, whose own tap makes the purchase. The level-end chooser keeps index, prices and purchase
 * in one object and uses its node's active flag as the lock. Lists are read by index, but unlocks
 * are stored under index + 1.
 */
#include "level/level_selection.h"

#include <nlohmann/json.hpp>

#include "level/basla.h"
#include "level/menu_views.h"
#include "level/scene_numbers.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/raw_image.h"
#include "playerdata/pref_keys.h"
#include "playerdata/presentation.h"

namespace level {

namespace keys = playerdata::keys;
using platform::Node;
using playerdata::playSound;
using playerdata::setText;

// Covers indices 0 to 20; anything else gives None, which the arrows take as no change of sign.
Weather weatherOfLevel(int index) {
  switch (index) {
    case 0:
    case 1:
    case 11:
    case 12:
    case 19:
    case 20:
      return Weather::Sunny;
    case 2:
    case 7:
    case 8:
    case 9:
    case 14:
    case 16:
    case 17:
      return Weather::Night;
    case 3:
    case 10:
    case 13:
    case 15:
      return Weather::Rain;
    case 4:
    case 5:
    case 6:
    case 18:
      return Weather::Snow;
    default:
      return Weather::None;
  }
}

// With 21 levels, next from 20 gives 0 and previous from 0 gives 20. An empty list gives 0, which
// is not a valid position in it, so callers still compare the result with the count.
int stepLevel(int index, int count, bool next) {
  if (count <= 0) return 0;
  if (next) return index + 1 >= count ? 0 : index + 1;
  return index - 1 < 0 ? count - 1 : index - 1;
}

namespace {

std::string counter(int index, int count) { return std::to_string(index + 1) + "/" + std::to_string(count); }

// An index outside the list costs 0, so a price list shorter than the previews is not read past
// its end.
int priceOf(const std::vector<int>& prices, int index) {
  return index >= 0 && index < int(prices.size()) ? prices[size_t(index)] : 0;
}

void setActive(Node* n, bool active) {
  if (n) n->setActive(active);
}

}  // namespace

void Singleplayerr::awake() {
  // Every level entered from the menu starts at its beginning.
  prefs().setInt(keys::check, 0);
  // The game clock reads exactly 0 only in the first frame of a launch.
  if (time().time() == 0.0f) prefs().setFloat(keys::olum, 0.0f);
}

void Singleplayerr::onTap() {
  playSound(&node());
  if (MenuViews* v = MenuViews::ofMainCamera(engine())) v->setViews(true, false, false, false);
}

void singleSagsol::onTap() {
  playSound(&node());
  const int count = int(leveller.size());
  sayi = stepLevel(sayi, count, sag);
  if (Sİngle)
    if (auto* start = Sİngle->getComponent<Basla>()) start->Level = sayi;
  // Each arrow holds its own index; without this copy the other one would step from a level no
  // longer shown.
  if (Diger)
    if (auto* other = Diger->getComponent<singleSagsol>()) other->sayi = sayi;
  if (Sİngle && sayi < count)
    if (auto* r = Sİngle->getComponent<platform::MeshRenderer>()) r->setSharedMaterial(leveller[size_t(sayi)]);
  setText(pro, counter(sayi, count));
  const int price = priceOf(paralar, sayi);
  const bool unlocked = prefs().getInt(keys::level(sayi + 1)) == 1;
  if (!unlocked) {
    setActive(LevelPara, true);
    setActive(Lock, true);
    if (Lock)
      if (auto* buy = Lock->getComponent<satinAl>()) {
        // The lock sells whatever was last written here, so both values must follow each step or
        // it would sell an earlier level.
        buy->a = sayi;
        buy->money = price;
      }
  }
  // The first level is always open.
  if (unlocked || sayi == 0) {
    // Must come after the block above: at index 0 with no stored unlock, that block has just
    // switched both on.
    setActive(Lock, false);
    setActive(LevelPara, false);
  }
  if (LevelPara) setText(LevelPara->child(0), std::to_string(price));
  const Weather w = weatherOfLevel(sayi);
  if (w == Weather::None) return;
  setActive(Gunesli, w == Weather::Sunny);
  setActive(Yagmurlu, w == Weather::Rain);
  setActive(Karli, w == Weather::Snow);
  setActive(Gace, w == Weather::Night);
}

void singleSagsol::dump(nlohmann::json& out) const {
  out["sayi"] = sayi;
  out["sag"] = sag;
}

void satinAl::onTap() {
  playSound(&node());
  const int balance = prefs().getInt(keys::money);
  // Having exactly the price is enough: 500 against a price of 500 buys and leaves 0.
  if (balance < money) return;
  // The unlock and its payment are stored together or not at all.
  platform::Prefs::Transaction purchase(prefs());
  prefs().setInt(keys::level(a + 1), 1);
  node().setActive(false);
  prefs().setInt(keys::money, balance - money);
}

void satinAl::dump(nlohmann::json& out) const {
  out["a"] = a;
  out["money"] = money;
}

void levelSon::Sag() {
  deger = stepLevel(deger, int(image.size()), true);
  show();
}

void levelSon::Sol() {
  deger = stepLevel(deger, int(image.size()), false);
  show();
}

void levelSon::show() {
  const int count = int(image.size());
  // The bound matters for an empty list, where the index is 0 and there is no image to read.
  if (Tiklanacak && deger < count)
    if (auto* img = Tiklanacak->getComponent<platform::RawImage>()) img->texture = image[size_t(deger)];
  setText(text, counter(deger, count));
  setText(dollar, std::to_string(priceOf(leveldeger, deger)));
  // This active flag is also what Yukle reads to tell whether the level may be loaded.
  node().setActive(prefs().getInt(keys::level(deger + 1)) != 1);
}

void levelSon::KilitAc() {
  const int price = priceOf(leveldeger, deger);
  const int balance = prefs().getInt(keys::money);
  // The balance must be above the price: at a price of 500, 500 is refused and 501 leaves 1.
  if (price >= balance) return;
  platform::Prefs::Transaction purchase(prefs());
  node().setActive(false);
  prefs().setInt(keys::money, balance - price);
  prefs().setInt(keys::level(deger + 1), 1);
}

void levelSon::Yukle() {
  // An active node means the level is still locked; a cleared flag means a load was already
  // requested.
  if (!once || node().activeSelf()) return;
  // The level chosen starts at its start, whichever checkpoint the run just ended had reached.
  prefs().setInt(keys::check, 0);
  scenes().loadScene(sceneOfLevel(deger));
  once = false;
}

void levelSon::dump(nlohmann::json& out) const {
  out["deger"] = deger;
  out["once"] = once;
}

}  // namespace level
