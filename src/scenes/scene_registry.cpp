/*
 * Fills the scene manager with a builder for each scene, numbered ones for the game and named ones
 * for tests and showing; the builders are handed over as callbacks for the manager to run.
 */
#include "scenes/scene_registry.h"

#include <string>

#include "platform/core/scene.h"
#include "scenes/level_scene.h"
#include "scenes/main_menu.h"
#include "scenes/rider_poses.h"
#include "scenes/showcase.h"
#include "scenes/test_track.h"

namespace scenes {

void registerScenes(platform::SceneManager& manager) {
  manager.registerScene(0, "MainMenu", buildMainMenu);
  // Scene numbers start at 1 but buildLevel counts from 0: "Level1" builds 0 and "Level21" builds
  // 20. `level` is captured by value, since the loop variable is gone when the callback runs
  // later.
  for (int level = 1; level <= 21; ++level)
    manager.registerScene(level, "Level" + std::to_string(level),
                          [level](platform::Scene& s) { buildLevel(s, level - 1); });
  manager.registerScene(22, "RaceTrack", buildRaceTrack);
  // Named scenes (indices after the game's 23) are registered below, one line each.
  manager.registerNamedScene("showcase", [](platform::Scene& s) { buildShowcase(s); });
  manager.registerNamedScene("showcase-night", buildShowcaseNight);
  manager.registerNamedScene("test-track", buildTestTrack);
  manager.registerNamedScene("rider-pedal", [](platform::Scene& s) { buildRiderPoses(s, RiderPose::Pedal); });
  manager.registerNamedScene("rider-lean", [](platform::Scene& s) { buildRiderPoses(s, RiderPose::Lean); });
  manager.registerNamedScene("rider-stand", [](platform::Scene& s) { buildRiderPoses(s, RiderPose::Stand); });
  manager.registerNamedScene("rider-rest", [](platform::Scene& s) { buildRiderPoses(s, RiderPose::Rest); });
  manager.registerNamedScene("rider-crash", [](platform::Scene& s) { buildRiderPoses(s, RiderPose::Crash); });
}

}  // namespace scenes
