#pragma once

namespace platform {
class Scene;
}

namespace scenes {

// Scene 0: the main menu.
void buildMainMenu(platform::Scene& scene);

}  // namespace scenes
