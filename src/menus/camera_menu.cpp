/*
 * Blends the camera's position and rotation towards a pose chosen by four flags. start() records
 * the home pose, setViews() only stores the flags, and the next update() acts on them, so a view
 * can change in mid-glide and the camera carries on from where it is.
 */
#include "menus/camera_menu.h"

#include <nlohmann/json.hpp>

#include "platform/core/node.h"
#include "platform/core/time.h"

namespace menus {

using platform::Node;

void CameraMenu::setViews(bool singleplayerView, bool multiplayerView, bool settingsView, bool shopView) {
  singleplayer = singleplayerView;
  multiplayer = multiplayerView;
  settings = settingsView;
  shop = shopView;
}

void CameraMenu::start() {
  start_ = node().position();
  basrot = node().rotation();
}

void CameraMenu::update() {
  // At 60 frames per second and rate 2 a frame covers about 0.033 of the remaining way. The clamp
  // keeps a very long frame from overshooting the goal.
  const float move = platform::mathf::clamp01(time().deltaTime() * KameraHiz);
  const float turn = platform::mathf::clamp01(time().deltaTime() * KameraRot);
  Node* pos = nullptr;
  Node* look = nullptr;
  if (singleplayer) {
    pos = SinglePos, look = SingleBak;
  } else if (multiplayer) {
    pos = MulitplayerPos, look = MultiBak;
  } else if (settings) {
    pos = SettingsPos, look = SettingBak;
  } else if (shop) {
    pos = ShopPos, look = ShopBak;
  } else {
    node().setPosition(platform::mathf::lerp(node().position(), start_, move));
    node().setRotation(platform::slerp(node().rotation(), basrot, turn));
    return;
  }
  // A view whose station or target the scene left out keeps the camera where it is.
  if (!pos || !look) return;
  const platform::Vec3 at = platform::mathf::lerp(node().position(), pos->position(), move);
  node().setPosition(at);
  // Measured from the position just set, so the turn fits where the camera now stands.
  const platform::Vec3 toward = look->position() - at;
  // A camera practically on its target has no direction to look in, so it keeps its rotation.
  if (toward.lengthSquared() < 1e-10f) return;
  node().setRotation(platform::slerp(node().rotation(), platform::Quat::lookRotation(toward), turn));
}

void CameraMenu::dump(nlohmann::json& out) const {
  // Tests the flags in the same order as update(), so the reported view is the one being shown.
  const char* view = singleplayer  ? "singleplayer"
                     : multiplayer ? "multiplayer"
                     : settings    ? "settings"
                     : shop        ? "shop"
                                   : "home";
  out["view"] = view;
}

}  // namespace menus
