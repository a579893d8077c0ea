#pragma once
// A small world for the level-run tests: an engine with preferences in a fresh directory, the
// Bullet world, silent sound, a device that counts vibrations, and recording stand-ins for the
// leaderboard, the advert manager and the rating dialog. Scenes are built by lambdas under the
// build index a test needs (the online race track is 22).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ads/interstitials.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/bridge/rating_dialog.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/parts/engine_parts.h"
#include "platform/services/score_report.h"
#include "support/prefs_in.h"

namespace leveltest {

struct Calls final : platform::ScoreReport, platform::Interstitials, platform::RatingDialog {
  std::vector<std::pair<int64_t, std::string>> scores;
  std::vector<double> interstitialsAt;  // game clock of each request
  std::vector<std::string> ratings;
  const platform::Time* clock = nullptr;
  void ReportScore(int64_t score, const std::string& board) override { scores.push_back({score, board}); }
  void InsterstitialGoster() override { interstitialsAt.push_back(clock ? clock->gameClock() : -1); }
  void show(const std::string& packageId) override { ratings.push_back(packageId); }
};

class LevelWorld {
 public:
  static constexpr double kFrame = 1.0 / 60.0;
  static constexpr int kEmptyScene = 30;

  LevelWorld() : parts_(settings(dir_)) {
    auto& s = engine.services();
    s.scores = &calls;
    s.interstitials = &calls;
    s.rating = &calls;
    calls.clock = &engine.time();
    device.setVibrateHandler([this] { ++vibrations; });
    engine.scenes().registerScene(kEmptyScene, "empty", [](platform::Scene&) {});
  }
  ~LevelWorld() { engine.scenes().loadSceneNow(kEmptyScene); }

  platform::Prefs& prefs() { return *parts_.prefs; }

  // Registers `builder` as scene `index` and makes it the active scene now.
  void load(const platform::SceneBuilder& builder, int index = 5) {
    engine.scenes().registerScene(index, "test" + std::to_string(index), builder);
    engine.scenes().loadSceneNow(index);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
  }
  // Runs frames until `s` seconds of game time have passed at the current time scale (about).
  void seconds(double s) {
    const double until = engine.time().gameClock() + s - 1e-6;
    while (engine.time().gameClock() < until) engine.frame(kFrame);
  }
  double clock() const { return const_cast<platform::Engine&>(engine).time().gameClock(); }

 private:
  static platform::EnginePartsSettings settings(const testsupport::TempDir& dir) {
    platform::EnginePartsSettings s;
    s.prefs = testsupport::prefsIn(dir);
    s.device = platform::Device::probe();
    s.physics = true;
    s.audio = platform::makeNullAudioBackend();
    return s;
  }
  testsupport::TempDir dir_;
  platform::EngineParts parts_;

 public:
  platform::Engine& engine = parts_.engine;
  platform::Input& input = *parts_.input;
  platform::InputPump& pump = *parts_.pump;
  platform::PhysicsWorld& physics = *parts_.physics;
  platform::Device& device = *parts_.device;
  platform::AudioSystem& audio = *parts_.audio;
  Calls calls;
  int vibrations = 0;
};

// A looping tone clip long enough never to play out in a test.
inline std::shared_ptr<platform::AudioClip> loopClip() {
  std::vector<int16_t> s(22050, 1000);
  return platform::AudioClip::fromSamples("loop", 1, 22050, s);
}
inline platform::AudioSource& addSource(platform::Node& n, bool loop = true) {
  auto& src = n.addComponent<platform::AudioSource>();
  src.clip = loopClip();
  src.loop = loop;
  src.playOnAwake = false;
  return src;
}

}  // namespace leveltest
