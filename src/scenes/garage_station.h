#pragma once
// The main menu's garage: a bicycle and its rider parked on a plinth, seen side on from a
// view 150° round from the camera's home, with the rows that choose and buy the rider and the
// bicycle's colour, the balance and the way back.

#include "platform/core/math.h"

namespace platform {
class Scene;
}
namespace menus {
class CameraMenu;
class MenuKeys;
}  // namespace menus

namespace scenes {
namespace menu {
struct Kit;
}

// Adds the garage to the menu being built in `scene`: its view points go to `cam` (ShopPos,
// ShopBak), its buttons to `keys.garage`. `home` and `homeYaw` are the camera's home view.
void addGarageStation(menu::Kit& kit, platform::Scene& scene, menus::CameraMenu& cam, menus::MenuKeys& keys,
                      platform::Vec3 home, float homeYaw);

}  // namespace scenes
