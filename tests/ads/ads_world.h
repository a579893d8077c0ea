#pragma once
// A small world for the advert tests: an engine with preferences in a fresh directory, the
// house advert backend (its load delay and failure set by the test), a bridge whose
// "CustomRating" class records every object made and every call, and the level run's calls
// out connected to the manager as the app connects them. Scene 0 is a menu holding a manager
// with the given scene values; scene 1 is an empty level.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/advert_hooks.h"
#include "ads/rate_plugin.h"
#include "ads/reklam.h"
#include "platform/ads/house_adverts.h"
#include "platform/bridge/bridge.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/parts/engine_parts.h"
#include "support/prefs_in.h"

namespace adstest {

// The rating plug-in as seen from the game: which objects were made, what each was asked.
struct RatingCalls {
  struct Object {
    std::vector<std::string> shows;  // package identifiers passed to "show"
  };
  std::vector<std::shared_ptr<Object>> made;
  int shows() const {
    int n = 0;
    for (auto& o : made) n += int(o->shows.size());
    return n;
  }
};

class RecordingRating final : public platform::PlatformObject {
 public:
  explicit RecordingRating(std::shared_ptr<RatingCalls::Object> rec) : rec_(std::move(rec)) {}
  bool call(std::string_view method, const std::vector<std::string>& args) override {
    if (method != "show") return false;
    rec_->shows.push_back(args.empty() ? "" : args[0]);
    return true;
  }

 private:
  std::shared_ptr<RatingCalls::Object> rec_;
};

// Scene values of the menu's manager.
struct ManagerValues {
  std::string bannerID = "unit-banner";
  std::string interstitialID = "unit-interstitial";
  bool testMod = false;
  std::string testDeviceID = "phone-1234";
};

class AdsWorld {
 public:
  static constexpr double kFrame = 1.0 / 60.0;
  static constexpr int kMenu = 0;
  static constexpr int kLevel = 1;

  explicit AdsWorld(ManagerValues values = {}, float loadDelay = 0.5f)
      : parts_(settings(dir_)), values_(std::move(values)) {
    platform::HouseAdvertSettings s;
    s.loadDelaySeconds = loadDelay;
    s.closeDelaySeconds = 1;
    s.offers = [] { return std::vector<platform::HouseOffer>{{"Level2", "New level", "Level 2", "menu"}}; };
    adverts = std::make_unique<platform::HouseAdverts>(engine, std::move(s));
    bridge.registerClass("CustomRating", [this] {
      rating.made.push_back(std::make_shared<RatingCalls::Object>());
      return std::make_shared<RecordingRating>(rating.made.back());
    });
    auto& sv = engine.services();
    sv.adverts = adverts.get();
    sv.bridge = &bridge;
    sv.interstitials = &hooks;
    sv.rating = &hooks;
    engine.addSubsystem(adverts.get());
    engine.scenes().registerScene(kMenu, "menu", [this](platform::Scene& scene) {
      auto& m = scene.createRoot("Reklam").addComponent<ads::Reklam>();
      m.bannerID = values_.bannerID;
      m.interstitialID = values_.interstitialID;
      m.testMod = values_.testMod;
      m.testDeviceID = values_.testDeviceID;
    });
    engine.scenes().registerScene(kLevel, "level", [](platform::Scene& scene) { scene.createRoot("track"); });
  }
  ~AdsWorld() {
    engine.shutdown();
    ads::RatePlugin::jo.reset();
  }

  platform::Prefs& prefs() { return *parts_.prefs; }
  void load(int index) {
    engine.scenes().loadSceneNow(index);
    frames(1);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
  }
  void seconds(double s) { frames(int(s / kFrame + 0.5)); }
  // Managers in the live tree, survivors included.
  int managers() {
    int n = 0;
    for (auto* scene : {engine.scenes().activeScene(), &engine.scenes().survivors()})
      if (scene)
        for (auto& root : scene->roots())
          if (root->getComponent<ads::Reklam>()) ++n;
    return n;
  }

 private:
  static platform::EnginePartsSettings settings(const testsupport::TempDir& dir) {
    platform::EnginePartsSettings s;
    s.prefs = testsupport::prefsIn(dir);
    s.device = platform::DeviceInfo{};
    s.physics = true;
    s.audio = platform::makeNullAudioBackend();
    return s;
  }
  testsupport::TempDir dir_;
  platform::EngineParts parts_;

 public:
  platform::Engine& engine = parts_.engine;
  platform::Device& device = *parts_.device;
  platform::PhysicsWorld& physics = *parts_.physics;
  platform::Input& input = *parts_.input;
  platform::InputPump& pump = *parts_.pump;
  platform::AudioSystem& audio = *parts_.audio;
  platform::Bridge bridge;
  std::unique_ptr<platform::HouseAdverts> adverts;
  RatingCalls rating;
  ads::AdvertHooks hooks{&bridge};

 private:
  ManagerValues values_;
};

}  // namespace adstest
