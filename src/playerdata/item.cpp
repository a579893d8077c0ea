/*
 * Reads the localisation records from an XML text asset into a container of one record per
 * language. Loading fetches the asset's text and hands it to the parser, which fills the records
 * through a binding built from the table of element names and fields. A fatal problem yields null
 * and a logged warning, while lesser ones are logged and the records are still returned.
 */
#include "playerdata/item.h"

#include <iostream>

#include "platform/resources/resources.h"
#include "platform/resources/xml_records.h"
#include "platform/log/log.h"

namespace playerdata {

// Each pair sends the text of one element to one field, so "shop" fills Item::shop. The strings
// have to match the asset's element names exactly, "diffuculty" included. The table is built at
// the first call and shared after that.
const std::vector<std::pair<std::string, std::string Item::*>>& itemTextElements() {
  static const std::vector<std::pair<std::string, std::string Item::*>> elements = {
      {"singleplayer", &Item::singleplayer},
      {"stamina", &Item::stamina},
      {"checkpoint", &Item::checkpoint},
      {"multiplayer", &Item::multiplayer},
      {"quality", &Item::quality},
      {"language", &Item::language},
      {"sound", &Item::sound},
      {"onn", &Item::onn},
      {"off", &Item::off},
      {"music", &Item::music},
      {"vibration", &Item::vibration},
      {"buy", &Item::buy},
      {"diffuculty", &Item::diffuculty},
      {"watchvideo", &Item::watchvideo},
      {"tilt", &Item::tilt},
      {"low", &Item::low},
      {"normal", &Item::normal},
      {"high", &Item::high},
      {"button", &Item::button},
      {"quit", &Item::quit},
      {"youwin", &Item::youwin},
      {"youlose", &Item::youlose},
      {"settings", &Item::settings},
      {"control", &Item::control},
      {"shop", &Item::shop},
      {"ok", &Item::ok},
      {"restart", &Item::restart},
      {"kisavideo", &Item::kisavideo},
      {"hizlioyun", &Item::hizlioyun},
      {"arkadasoyun", &Item::arkadasoyun},
      {"gelendavet", &Item::gelendavet},
  };
  return elements;
}

// The path is a string_view and need not end in a null character, so the messages print it with an
// explicit length.
std::unique_ptr<ItemContainer> ItemContainer::Load(const platform::Resources& resources, std::string_view path) {
  std::optional<std::string> text = resources.loadText(path);
  if (!text) {
    platform::log::warning("localisation", "no text asset \"%.*s\"; the texts stay as they are", int(path.size()),
                           path.data());
    return nullptr;
  }
  return Parse(*text, path);
}

std::unique_ptr<ItemContainer> ItemContainer::Parse(std::string_view text, std::string_view path) {
  // Static, so the binding is built once and serves every later parse.
  static const platform::XmlRecordBinding<Item> binding{
      "ItemCollection", "Items", "Item", {{"name", &Item::name}}, itemTextElements()};
  platform::XmlReadReport report;
  std::optional<std::vector<Item>> items = binding.read(text, report);
  if (!items) {
    platform::log::warning("localisation", "\"%.*s\" cannot be read: %s; the texts stay as they are", int(path.size()),
                           path.data(), report.error.c_str());
    return nullptr;
  }
  if (!report.warnings.empty()) {
    std::string all;
    // Joins the warnings into one line: "a" and "b" become " a; b", the leading space following
    // the colon in the message.
    for (size_t i = 0; i < report.warnings.size(); ++i) all += (i ? "; " : " ") + report.warnings[i];
    platform::log::warning("localisation", "\"%.*s\":%s", int(path.size()), path.data(), all.c_str());
  }
  auto container = std::make_unique<ItemContainer>();
  // The records are moved, not copied; `items` is not used after this.
  container->items = std::move(*items);
  return container;
}

}  // namespace playerdata
