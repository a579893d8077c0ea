#pragma once
// A small world for the menu's behaviours: an engine with preferences in a fresh directory,
// silent sound, the headless renderer (quality levels, taps by ray), a device that counts
// vibrations, and shipped data from the project's assets or from a test's own folder.
// Scenes are built by lambdas under a build index.

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/parts/engine_parts.h"
#include "support/prefs_in.h"

namespace testsupport {

// The project's assets/ (the tests run with TRELVAN_ASSET_DIR set).
inline std::filesystem::path projectAssets() {
  const char* d = std::getenv("TRELVAN_ASSET_DIR");
  return d ? std::filesystem::path(d) : std::filesystem::path();
}

class MenuWorld {
 public:
  static constexpr double kFrame = 1.0 / 60.0;
  static constexpr int kEmptyScene = 30;

  // `assets`: the one asset root (default: the project's assets); `info`: the device's report.
  explicit MenuWorld(std::filesystem::path assets = projectAssets(),
                     platform::DeviceInfo info = {4, 2400, 4000, platform::Language::English})
      : parts_(settings(dir_, std::move(assets), info)) {
    device.setVibrateHandler([this] { ++vibrations; });
    engine.scenes().registerScene(kEmptyScene, "empty", [](platform::Scene&) {});
    // Keys and axes set by the test reach the input in the next frame's input step.
    pump.addFeeder([this](platform::Input& in) {
      for (auto& [key, held] : keyChanges_) in.setKey(key, held);
      keyChanges_.clear();
      for (auto& [axis, v] : axisChanges_) in.setAxis(axis, platform::AxisSource::Gamepad, v);
      axisChanges_.clear();
    });
  }
  ~MenuWorld() { engine.scenes().loadSceneNow(kEmptyScene); }

  platform::Prefs& prefs() { return *parts_.prefs; }
  void setKey(platform::Key k, bool held) { keyChanges_.push_back({k, held}); }
  void setAxis(const char* axis, float v) { axisChanges_.push_back({axis, v}); }
  // A key pressed for one frame and let go, and a frame more: the virtual buttons ("Submit",
  // "Cancel") read the keys as the frame begins, one frame after the keys themselves.
  void press(platform::Key k) {
    setKey(k, true);
    frames(1);
    setKey(k, false);
    frames(2);
  }

  // Registers `builder` as scene `index` and makes it the active scene now.
  void load(const platform::SceneBuilder& builder, int index = 5) {
    engine.scenes().registerScene(index, "test" + std::to_string(index), builder);
    engine.scenes().loadSceneNow(index);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
  }

 private:
  static platform::EnginePartsSettings settings(const TempDir& dir, std::filesystem::path assets,
                                                const platform::DeviceInfo& info) {
    platform::EnginePartsSettings s;
    s.prefs = prefsIn(dir);
    s.device = info;
    s.resourceRoots = std::vector<std::filesystem::path>{std::move(assets)};
    s.audio = platform::makeNullAudioBackend();
    s.nullRenderer = true;
    return s;
  }
  TempDir dir_;
  platform::EngineParts parts_;

 public:
  platform::Engine& engine = parts_.engine;
  platform::Input& input = *parts_.input;
  platform::InputPump& pump = *parts_.pump;
  platform::Device& device = *parts_.device;
  platform::Resources& resources = *parts_.resources;
  platform::AudioSystem& audio = *parts_.audio;
  platform::NullRenderer& renderer = *parts_.renderer;
  int vibrations = 0;

 private:
  std::vector<std::pair<platform::Key, bool>> keyChanges_;
  std::vector<std::pair<std::string, float>> axisChanges_;
};

// Writes `text` to `dir`/`name`.
inline void writeFile(const std::filesystem::path& dir, const std::string& name, const std::string& text) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary) << text;
}

}  // namespace testsupport
