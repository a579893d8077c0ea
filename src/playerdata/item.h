#pragma once
// The localisation records: one `Item` per language entry of the asset "items", and the
// `ItemContainer` read from it.
//
//   <ItemCollection>
//     <Items>
//       <Item name="English"><singleplayer>Single Player</singleplayer> ... 31 texts</Item>
//       ...
//     </Items>
//   </ItemCollection>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class Resources;
}

namespace playerdata {

// One language entry: `name` from the attribute, the others from the elements of the same
// name. A text the entry lacks stays empty.
struct Item {
  std::string name;
  std::string singleplayer;
  std::string stamina;
  std::string checkpoint;
  std::string multiplayer;
  std::string quality;
  std::string language;
  std::string sound;
  std::string onn;
  std::string off;
  std::string music;
  std::string vibration;
  std::string buy;
  std::string diffuculty;
  std::string watchvideo;
  std::string tilt;
  std::string low;
  std::string normal;
  std::string high;
  std::string button;
  std::string quit;
  std::string youwin;
  std::string youlose;
  std::string settings;
  std::string control;
  std::string shop;
  std::string ok;
  std::string restart;
  std::string kisavideo;
  std::string hizlioyun;
  std::string arkadasoyun;
  std::string gelendavet;
};

// The 31 text elements in declaration order, with the field each fills.
const std::vector<std::pair<std::string, std::string Item::*>>& itemTextElements();

class ItemContainer {
 public:
  std::vector<Item> items;  // in document order

  // The container read from the text asset `path`; nullptr when the asset is missing, is not
  // XML or its root is not "ItemCollection". Every problem found, fatal or not (an entry
  // without some texts, unknown elements), is written to stderr as one line.
  static std::unique_ptr<ItemContainer> Load(const platform::Resources& resources, std::string_view path);
  // The same from the asset's text; `path` only names it in the message.
  static std::unique_ptr<ItemContainer> Parse(std::string_view text, std::string_view path);
};

}  // namespace playerdata
