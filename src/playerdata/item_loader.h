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
  platform::Ref<platform::Node> singleplayer;
  platform::Ref<platform::Node> stamina;
  platform::Ref<platform::Node> checkpoint;
  platform::Ref<platform::Node> multiplayer;
  platform::Ref<platform::Node> quality;
  platform::Ref<platform::Node> language;
  platform::Ref<platform::Node> sound;
  platform::Ref<platform::Node> onn;
  platform::Ref<platform::Node> onn2;
  platform::Ref<platform::Node> off;
  platform::Ref<platform::Node> off2;
  platform::Ref<platform::Node> music;
  platform::Ref<platform::Node> vibration;
  // Menu labels of the control choice (UI texts); a tap leaves them in the old language.
  platform::Ref<platform::Node> control1;
  platform::Ref<platform::Node> til1t;
  platform::Ref<platform::Node> button1;
  // Menu labels (3D texts).
  platform::Ref<platform::Node> buy;
  platform::Ref<platform::Node> diffuculty;
  platform::Ref<platform::Node> watchvideo;
  platform::Ref<platform::Node> tilt;
  platform::Ref<platform::Node> low;
  platform::Ref<platform::Node> normal;
  platform::Ref<platform::Node> high;
  platform::Ref<platform::Node> button;
  platform::Ref<platform::Node> quit;
  platform::Ref<platform::Node> youwin;
  platform::Ref<platform::Node> youlose;
  platform::Ref<platform::Node> settings;
  platform::Ref<platform::Node> settings2;
  platform::Ref<platform::Node> control;
  platform::Ref<platform::Node> exit;
  platform::Ref<platform::Node> shop;
  // Level labels (UI texts).
  platform::Ref<platform::Node> watchForCheack;
  platform::Ref<platform::Node> resstart;
  platform::Ref<platform::Node> kisavideo;
  platform::Ref<platform::Node> ok;
  // Menu labels of online play (3D texts).
  platform::Ref<platform::Node> hizlioyun;
  platform::Ref<platform::Node> arkadasoyun;
  platform::Ref<platform::Node> gelendavet;
  bool menu = false;                // main menu's loader (menu text set) or a level's
  platform::Ref<platform::Node> Panel;  // launch panel, shown at the very start of a launch

 private:
  // Loads the asset and applies the entry of `diller`; false when the asset could not be
  // read (nothing changed).
  bool bind(bool withControlChoice);
  void applyMenu(const Item& item, bool withControlChoice);
  void applyLevel(const Item& item);
};

}  // namespace playerdata
