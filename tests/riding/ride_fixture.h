#pragma once
// A small world for riding tests: an engine with preferences in a fresh directory, input fed
// by a script, the Bullet world, and frames of 1/60 s. Tests load a scene built by a lambda
// (or a registered one) and step it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/parts/engine_parts.h"
#include "support/prefs_in.h"

namespace ridetest {

class RideWorld {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  RideWorld() : parts_(settings(dir_)) {
    // The script feeder: keys held this frame (the pump clears last frame's edges first).
    pump.addFeeder([this](platform::Input& in) {
      for (auto& [key, held] : keyChanges_) in.setKey(key, held);
      keyChanges_.clear();
    });
  }
  ~RideWorld() {
    // Scenes go before the services they use.
    engine.scenes().loadSceneNow(kEmptyScene);
  }

  platform::Prefs& prefs() { return *parts_.prefs; }

  // Builds `builder` as the active scene, waking its objects.
  void load(const platform::SceneBuilder& builder) {
    engine.scenes().registerScene(kTestScene, "test", builder);
    engine.scenes().registerScene(kEmptyScene, "empty", [](platform::Scene&) {});
    engine.scenes().loadSceneNow(kTestScene);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
  }
  void seconds(double s) { frames(int(s / kFrame + 0.5)); }
  void setKey(platform::Key k, bool held) { keyChanges_.push_back({k, held}); }

 private:
  testsupport::TempDir dir_;
  platform::EngineParts parts_;

 public:
  platform::Engine& engine = parts_.engine;
  platform::Input& input = *parts_.input;
  platform::InputPump& pump = *parts_.pump;
  platform::PhysicsWorld& physics = *parts_.physics;
  platform::Device& device = *parts_.device;
  platform::AnimationSystem& animation = *parts_.animation;
  // Shipped data (the menu's localisation) from the project's assets.
  platform::Resources& resources = *parts_.resources;

 private:
  static constexpr int kTestScene = 5;
  static constexpr int kEmptyScene = 6;
  static platform::EnginePartsSettings settings(const testsupport::TempDir& dir) {
    platform::EnginePartsSettings s;
    s.prefs = testsupport::prefsIn(dir);
    s.device = platform::Device::probe();
    const char* assets = std::getenv("TRELVAN_ASSET_DIR");
    s.resourceRoots = std::vector<std::filesystem::path>{assets ? assets : "assets"};
    s.physics = true;
    s.animation = true;
    return s;
  }
  std::vector<std::pair<platform::Key, bool>> keyChanges_;
};

}  // namespace ridetest
