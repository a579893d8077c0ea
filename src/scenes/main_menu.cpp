#include "scenes/main_menu.h"

#include "platform/core/scene.h"
#include "playerdata/item_loader.h"

namespace scenes {

void buildMainMenu(platform::Scene& scene) {
  // The localisation loader comes first so that the first-launch values are in place
  // before any other creation-time reader of the menu runs.
  platform::Node& loader = scene.createRoot("Language");
  auto& items = loader.addComponent<playerdata::ItemLoader>();
  items.menu = true;

  platform::Node& panel = scene.createRoot("LaunchPanel");
  panel.setActive(false);
  items.Panel = &panel;
}

}  // namespace scenes
