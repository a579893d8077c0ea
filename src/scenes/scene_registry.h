#pragma once
// Registers every scene the game can load: the main menu (0), the levels (1 to 21), the
// online race track (22), and the named scenes for testing and showing the engine.

namespace platform {
class SceneManager;
}

namespace scenes {

void registerScenes(platform::SceneManager& manager);

}  // namespace scenes
