#include "playerdata/item_loader.h"

#include <nlohmann/json.hpp>

#include <iostream>

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "playerdata/first_launch.h"
#include "playerdata/item.h"
#include "playerdata/pref_keys.h"
#include "playerdata/presentation.h"
#include "platform/log/log.h"

namespace playerdata {

namespace {

// Sets a label unless the entry lacks its text.
void put(platform::Node* label, const std::string& text) {
  if (label && !text.empty()) setText(label, text);
}

}  // namespace

std::optional<std::string_view> entryNameFor(int dil) {
  static constexpr std::string_view names[] = {"TR",     "TR",      "English", "French",     "German",
                                               "Arabic", "Spanish", "Chinese", "Porteguese", "Russian"};
  if (dil < 1 || dil > 10) return std::nullopt;
  return names[dil - 1];
}

int nextLanguage(int dil) { return dil >= 1 && dil < 10 ? dil + 1 : 1; }

void ItemLoader::awake() {
  // The game clock reads exactly 0 only in the first frame of a launch.
  if (time().time() == 0.0f && Panel) Panel->setActive(true);
  runFirstLaunchBlock(prefs(), device());
  diller = prefs().getInt(keys::dil);
  bind(true);
}

void ItemLoader::onTap() {
  diller = nextLanguage(diller);
  // A tap whose asset cannot be read stores nothing, so the next launch is not bound to a
  // language the player never saw.
  if (!bind(false)) return;
  prefs().setInt(keys::dil, diller);
}

bool ItemLoader::bind(bool withControlChoice) {
  std::optional<std::string_view> name = entryNameFor(diller);
  if (!name) return true;
  std::unique_ptr<ItemContainer> container = ItemContainer::Load(resources(), path);
  if (!container) return false;
  bool found = false;
  // Every entry of the name is applied in turn: with duplicates the last one wins.
  for (const Item& item : container->items) {
    if (item.name != *name) continue;
    found = true;
    if (menu)
      applyMenu(item, withControlChoice);
    else
      applyLevel(item);
  }
  // An asset with no entries at all has said so when it was read.
  if (!found && !container->items.empty())
    platform::log::warning("localisation", "\"%s\" has no entry \"%s\"; the texts stay as they are",
                           std::string(path).c_str(), std::string(*name).c_str());
  return true;
}

void ItemLoader::applyMenu(const Item& item, bool withControlChoice) {
  put(&node(), item.name);
  put(singleplayer, item.singleplayer);
  put(stamina, item.stamina);
  put(checkpoint, item.checkpoint);
  put(multiplayer, item.multiplayer);
  put(quality, item.quality);
  put(language, item.language);
  put(sound, item.sound);
  put(onn, item.onn);
  put(onn2, item.onn);
  put(off, item.off);
  put(off2, item.off);
  put(music, item.music);
  put(vibration, item.vibration);
  put(buy, item.buy);
  put(diffuculty, item.diffuculty);
  put(watchvideo, item.watchvideo);
  put(tilt, item.tilt);
  put(low, item.low);
  put(normal, item.normal);
  put(high, item.high);
  put(button, item.button);
  put(quit, item.quit);
  put(exit, item.quit);
  put(youwin, item.youwin);
  put(youlose, item.youlose);
  put(settings, item.settings);
  put(settings2, item.settings);
  put(control, item.control);
  put(shop, item.shop);
  put(hizlioyun, item.hizlioyun);
  put(arkadasoyun, item.arkadasoyun);
  put(gelendavet, item.gelendavet);
  if (withControlChoice) {
    put(til1t, item.tilt);
    put(button1, item.button);
    put(control1, item.control);
  }
}

void ItemLoader::applyLevel(const Item& item) {
  put(watchForCheack, item.watchvideo);
  put(kisavideo, item.kisavideo);
  put(resstart, item.restart);
  put(ok, item.ok);
}

void ItemLoader::dump(nlohmann::json& out) const {
  out["diller"] = diller;
  out["menu"] = menu;
}

}  // namespace playerdata
