// Adverts never hold the game up: with every advert load failing, each of the 21 levels,
// entered from the menu as a player does, counts down to go, runs its timer, finishes and
// pays, and the menu comes back with its one manager; the pending interstitial request
// stays one quiet wait.

#include <gtest/gtest.h>

#include "ads_world.h"
#include "level/finish.h"
#include "level/gerisay.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/collider.h"
#include "platform/ui/ui_text.h"
#include "playerdata/pref_keys.h"
#include "riding/control_hub.h"
#include "riding/keyboard_controls.h"

namespace {

using adstest::AdsWorld;
using platform::Node;
namespace keys = playerdata::keys;

struct Level {
  level::gerisay* countdown = nullptr;
  riding::keyboardControls* kc = nullptr;
  level::finish* line = nullptr;
  platform::Collider* wheel = nullptr;
  Node* panel = nullptr;
};

// The level layout as far as the run needs it: the riding canvas with the countdown, the run
// timer on "gameScenario", the finish line with its rewards and panel.
void buildLevel(platform::Scene& scene, Level& out) {
  auto clip = platform::AudioClip::fromSamples("tick", 1, 22050, std::vector<int16_t>(2205, 500));
  Node& canvas = scene.createRoot("RidingCanvas");
  canvas.tag = "canvas";
  canvas.addComponent<platform::AudioSource>().playOnAwake = false;
  Node& count = canvas.addChild("countdown").addChild("count");
  count.addComponent<platform::UIText>();
  out.countdown = &canvas.addComponent<level::gerisay>();
  out.countdown->te = &count;
  out.countdown->uc = out.countdown->iki = out.countdown->bir = out.countdown->go = clip;
  Node& g = scene.createRoot("gameScenario");
  g.addComponent<riding::controlHub>();
  out.kc = &g.addComponent<riding::keyboardControls>();
  out.kc->Canvas = &canvas;
  Node& bike = scene.createRoot("rigid_bike");
  out.wheel = &bike.addComponent<platform::SphereCollider>();
  out.panel = &canvas.addChild("finishPanel");
  out.panel->setActive(false);
  out.line = &scene.createRoot("finish").addComponent<level::finish>();
  out.line->CarpmaAliglaayci = &bike.addChild("crashSensor");
  out.line->BitisPanel = out.panel;
  out.line->runTimer = out.kc;
  out.line->ZamanEniyi = 60;
  out.line->NormalZaman = 90;
  out.line->EnIyiPara = 300;
  out.line->OrtaPara = 200;
  out.line->EnKotuPara = 100;
}

TEST(FailingAdverts, EveryLevelStartsFinishesAndPays) {
  AdsWorld w;
  w.adverts->settings().failEveryLoad = true;
  Level level;
  for (int n = 1; n <= 21; ++n)
    w.engine.scenes().registerScene(n, "level" + std::to_string(n),
                                    [&level](platform::Scene& s) { buildLevel(s, level); });
  w.load(AdsWorld::kMenu);
  w.prefs().setInt(keys::money, 0);

  int paid = 0;
  for (int n = 1; n <= 21; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    w.load(n);
    w.seconds(10);
    ASSERT_TRUE(level.countdown->Basladi) << "the countdown reached go";
    ASSERT_GT(level.kc->Timer, 0.5f) << "the run timer runs";
    level.line->onTriggerEnter(*level.wheel);
    paid += 300;
    EXPECT_EQ(w.prefs().getInt(keys::money), paid);
    EXPECT_TRUE(level.panel->activeSelf());
    w.seconds(1.5);  // past the finish's interstitial request
    EXPECT_FALSE(w.adverts->interstitialOnScreen());
    w.load(AdsWorld::kMenu);
    EXPECT_EQ(w.managers(), 1);
  }
  EXPECT_EQ(w.adverts->requests().size(), 1u) << "a failed interstitial is not reloaded before a close";
  EXPECT_EQ(w.engine.routineCount(), 1u) << "one wait, however many requests";
}

}  // namespace
