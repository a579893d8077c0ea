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
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/input/input_pump.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs.h"
#include "platform/services/score_report.h"
#include "support/temp_dir.h"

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

  LevelWorld() : audio(engine, platform::makeNullAudioBackend()) {
    std::string error;
    prefs_ = platform::Prefs::open(dir_.path(), error);
    if (!prefs_) throw std::runtime_error(error);
    auto& s = engine.services();
    s.prefs = prefs_.get();
    s.input = &input;
    s.physics = &physics;
    s.device = &device;
    s.audio = &audio;
    s.scores = &calls;
    s.interstitials = &calls;
    s.rating = &calls;
    calls.clock = &engine.time();
    device.setVibrateHandler([this] { ++vibrations; });
    engine.addSubsystem(&physics);
    engine.addSubsystem(&pump);
    engine.addSubsystem(&audio);
    engine.scenes().registerScene(kEmptyScene, "empty", [](platform::Scene&) {});
  }
  ~LevelWorld() { engine.scenes().loadSceneNow(kEmptyScene); }

  platform::Prefs& prefs() { return *prefs_; }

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

  platform::Engine engine;
  platform::Input input;
  platform::InputPump pump{engine, input};
  platform::PhysicsWorld physics;
  platform::Device device;
  platform::AudioSystem audio;
  Calls calls;
  int vibrations = 0;

 private:
  testsupport::TempDir dir_;
  std::unique_ptr<platform::Prefs> prefs_;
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
