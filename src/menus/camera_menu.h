#pragma once
// The main menu's camera mover, on the main camera. The menus are places of one scene: the
// camera glides to the station of the chosen view and turns to look at its target, or back to
// where it stood when the menu began (the home view). Each frame both blends cover the same
// fraction of what is left (frame time × rate, at most 1), so the camera slows as it arrives.
// Frame time is scaled: a time scale of 0 left from a paused level holds the camera still.

#include "level/menu_views.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {
class Node;
}

namespace menus {

class CameraMenu : public platform::Behaviour, public level::MenuViews {
 public:
  // View flags; the first set one in this order chooses the view, none the home view.
  bool singleplayer = false;
  bool multiplayer = false;
  bool settings = false;
  bool shop = false;
  // Where the camera stands in each view, and what it looks at there.
  platform::Ref<platform::Node> SinglePos;
  platform::Ref<platform::Node> MulitplayerPos;
  platform::Ref<platform::Node> SettingsPos;
  platform::Ref<platform::Node> ShopPos;
  platform::Ref<platform::Node> SingleBak;
  platform::Ref<platform::Node> MultiBak;
  platform::Ref<platform::Node> SettingBak;
  platform::Ref<platform::Node> ShopBak;
  float KameraHiz = 2;  // position blend rate, 1/s
  float KameraRot = 2;  // rotation blend rate, 1/s

  void setViews(bool singleplayerView, bool multiplayerView, bool settingsView, bool shopView) override;

  const char* typeName() const override { return "CameraMenu"; }
  void start() override;
  void update() override;
  void dump(nlohmann::json& out) const override;

 private:
  platform::Vec3 start_;  // the camera's position when the menu started
  platform::Quat basrot;  // and its rotation
};

}  // namespace menus
