#pragma once
// Choosing a level, in the main menu and on the level-end panel. Both browse the same levels
// (their preview lists give the count), show the preview, "number/count", the price and the
// lock, and buy a locked level with money.
//
//   Singleplayerr  the menu's single-player button: at menu start "check" = 0 (and "olum" = 0
//                  at the very start of a launch); on tap the camera's single-player view
//   singleSagsol   the two 3D arrows before the start button (`sag` next, else previous); the
//                  first level is never shown locked
//   satinAl        on the arrows' lock: buys the level when "money" reaches its price
//   levelSon       the level-end panel's chooser, on its lock overlay (shown = locked):
//                  Sag, Sol, KilitAc (buy when "money" exceeds the price), Yukle (load once)

#include <memory>
#include <vector>

#include "platform/core/component.h"

namespace platform {
class Material;
class Node;
struct Image;
}  // namespace platform

namespace level {

// The weather sign of a level index.
enum class Weather { Sunny, Night, Rain, Snow, None };
Weather weatherOfLevel(int index);
// The level index after an arrow step over `count` levels, wrapping at both ends.
int stepLevel(int index, int count, bool next);

class Singleplayerr : public platform::Behaviour {
 public:
  const char* typeName() const override { return "Singleplayerr"; }
  void awake() override;
  void onTap() override;
};

class singleSagsol : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> Diger;                            // the other arrow
  platform::Ref<platform::Node> Sİngle;                           // the start button (Basla) and its preview
  std::vector<std::shared_ptr<platform::Material>> leveller;  // one preview per level
  std::vector<int> paralar;                                   // price of each level
  platform::Ref<platform::Node> LevelPara;                        // the price tag; child 0 has the text
  bool sag = false;                                           // true: next; false: previous
  int sayi = 0;                                               // the level index shown
  platform::Ref<platform::Node> pro;                              // 3D text "number/count"
  platform::Ref<platform::Node> Lock;                             // the lock overlay (satinAl)
  platform::Ref<platform::Node> Gunesli;                          // weather signs: sunny, rain, snow, night
  platform::Ref<platform::Node> Yagmurlu;
  platform::Ref<platform::Node> Karli;
  platform::Ref<platform::Node> Gace;

  const char* typeName() const override { return "singleSagsol"; }
  void onTap() override;
  void dump(nlohmann::json& out) const override;
};

class satinAl : public platform::Behaviour {
 public:
  int a = 0;      // the level index to buy; set by the arrows
  int money = 0;  // its price; set by the arrows

  const char* typeName() const override { return "satinAl"; }
  void onTap() override;
  void dump(nlohmann::json& out) const override;
};

class levelSon : public platform::Behaviour {
 public:
  int deger = 0;                                              // the level index shown
  std::vector<std::shared_ptr<const platform::Image>> image;  // one preview per level
  platform::Ref<platform::Node> Tiklanacak;                       // UI raw image showing the preview
  platform::Ref<platform::Node> text;                             // UI text "number/count"
  platform::Ref<platform::Node> dollar;                           // UI text with the price
  std::vector<int> leveldeger;                                // price of each level
  bool once = true;                                           // Yukle loads once per scene

  void Sag();
  void Sol();
  void KilitAc();
  void Yukle();

  const char* typeName() const override { return "levelSon"; }
  void dump(nlohmann::json& out) const override;

 private:
  void show();
};

}  // namespace level
