#include "scenes/scene_registry.h"

#include "platform/core/scene.h"
#include "scenes/main_menu.h"

namespace scenes {

void registerScenes(platform::SceneManager& manager) {
  manager.registerScene(0, "MainMenu", buildMainMenu);
  // Named scenes (indices after the game's 23) are registered below, one line each.
}

}  // namespace scenes
