#pragma once
// The localisation loader of a scene. At creation it shows the launch panel when the game
// has just started, runs the first-launch block, and binds the texts of the stored language
// ("dil") from the asset "items" to the labels below. In the main menu (`menu` set) its
// object is also the language button: a tap moves to the next language and binds again.
//
// Labels are nodes with a 3D text or a UI text; a label left null is skipped, and a text
// the asset's entry lacks leaves its label as the scene has it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/component.h"

namespace platform {
class Node;
}

namespace playerdata {

struct Item;

// The entry name for a language value: 1 and 2 "TR", 3 "English", ... 10 "Russian";
// nullopt for any other value.
std::optional<std::string_view> entryNameFor(int dil);
// The language value after a tap: the next one, 1 after 10 and for any value outside 1..10.
int nextLanguage(int dil);

class ItemLoader : public platform::Behaviour {
 public:
  const char* typeName() const override { return "ItemLoader"; }
  void awake() override;
  void onTap() override;
  void dump(nlohmann::json& out) const override;

  const std::string path = "items";  // name of the localisation asset
  int diller = 0;                    // current language value
  // Menu labels (3D texts).
  platform::Node* singleplayer = nullptr;
  platform::Node* stamina = nullptr;
  platform::Node* checkpoint = nullptr;
  platform::Node* multiplayer = nullptr;
  platform::Node* quality = nullptr;
  platform::Node* language = nullptr;
  platform::Node* sound = nullptr;
  platform::Node* onn = nullptr;
  platform::Node* onn2 = nullptr;
  platform::Node* off = nullptr;
  platform::Node* off2 = nullptr;
  platform::Node* music = nullptr;
  platform::Node* vibration = nullptr;
  // Menu labels of the control choice (UI texts); a tap leaves them in the old language.
  platform::Node* control1 = nullptr;
  platform::Node* til1t = nullptr;
  platform::Node* button1 = nullptr;
  // Menu labels (3D texts).
  platform::Node* buy = nullptr;
  platform::Node* diffuculty = nullptr;
  platform::Node* watchvideo = nullptr;
  platform::Node* tilt = nullptr;
  platform::Node* low = nullptr;
  platform::Node* normal = nullptr;
  platform::Node* high = nullptr;
  platform::Node* button = nullptr;
  platform::Node* quit = nullptr;
  platform::Node* youwin = nullptr;
  platform::Node* youlose = nullptr;
  platform::Node* settings = nullptr;
  platform::Node* settings2 = nullptr;
  platform::Node* control = nullptr;
  platform::Node* exit = nullptr;
  platform::Node* shop = nullptr;
  // Level labels (UI texts).
  platform::Node* watchForCheack = nullptr;
  platform::Node* resstart = nullptr;
  platform::Node* kisavideo = nullptr;
  platform::Node* ok = nullptr;
  // Menu labels of online play (3D texts).
  platform::Node* hizlioyun = nullptr;
  platform::Node* arkadasoyun = nullptr;
  platform::Node* gelendavet = nullptr;
  bool menu = false;                // main menu's loader (menu text set) or a level's
  platform::Node* Panel = nullptr;  // launch panel, shown at the very start of a launch

 private:
  // Loads the asset and applies the entry of `diller`; false when the asset could not be
  // read (nothing changed).
  bool bind(bool withControlChoice);
  void applyMenu(const Item& item, bool withControlChoice);
  void applyLevel(const Item& item);
};

}  // namespace playerdata
