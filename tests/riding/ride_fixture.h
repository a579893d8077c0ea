#pragma once
// A small world for riding tests: an engine with preferences in a fresh directory, input fed
// by a script, the Bullet world, and frames of 1/60 s. Tests load a scene built by a lambda
// (or a registered one) and step it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/anim/animation_system.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/input/input_pump.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs.h"
#include "platform/resources/resources.h"
#include "support/temp_dir.h"

namespace ridetest {

class RideWorld {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  RideWorld() {
    std::string error;
    prefs_ = platform::Prefs::open(dir_.path(), error);
    if (!prefs_) throw std::runtime_error(error);
    auto& s = engine.services();
    s.prefs = prefs_.get();
    s.input = &input;
    s.physics = &physics;
    s.device = &device;
    s.animation = &animation;
    s.resources = &resources;
    engine.addSubsystem(&physics);
    engine.addSubsystem(&pump);
    engine.addSubsystem(&animation);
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

  platform::Prefs& prefs() { return *prefs_; }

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

  platform::Engine engine;
  platform::Input input;
  platform::InputPump pump{engine, input};
  platform::PhysicsWorld physics;
  platform::Device device;
  platform::AnimationSystem animation;
  // Shipped data (the menu's localisation) from the project's assets.
  platform::Resources resources{{std::getenv("TRELVAN_ASSET_DIR") ? std::getenv("TRELVAN_ASSET_DIR") : "assets"}};

 private:
  static constexpr int kTestScene = 5;
  static constexpr int kEmptyScene = 6;
  testsupport::TempDir dir_;
  std::unique_ptr<platform::Prefs> prefs_;
  std::vector<std::pair<platform::Key, bool>> keyChanges_;
};

}  // namespace ridetest
