// A level's riding screen wired to the level run: the countdown and its "GO", the run timer's
// text, slow motion from its button, the pause panel's actions, and the finish panel with the
// reward once the finish line is crossed.

#include <gtest/gtest.h>

#include <string>

#include "level/finish.h"
#include "level/gerisay.h"
#include "level/level_selection.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/prefs/prefs.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/pressable_control.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_text.h"
#include "playerdata/first_launch.h"
#include "playerdata/pref_keys.h"
#include "riding/keyboard_controls.h"
#include "riding/ride_fixture.h"
#include "scenes/kit/look.h"
#include "scenes/level_scene.h"
#include "scenes/level_table.h"
#include "scenes/scene_registry.h"
#include "scenes_hud/hud_track.h"

namespace {

using platform::Node;

struct Level {
  ridetest::RideWorld world;
  // `index`: the level's index in the table (0 is level 1).
  explicit Level(int index = 0) {
    playerdata::runFirstLaunchBlock(world.prefs(), world.device);
    world.prefs().setInt(playerdata::keys::kontrol, 0);
    world.load([index](platform::Scene& s) { scenes::buildLevel(s, index); });
  }
  Node* find(const std::string& path) { return world.engine.find(path); }
  std::string text(const std::string& path) {
    Node* n = find(path);
    auto* t = n ? n->getComponent<platform::UIText>() : nullptr;
    return t ? t->text : "<none>";
  }
  void tap(const std::string& path) {
    auto* c = find(path)->getComponent<platform::PressableControl>();
    c->pointerDown(7);
    c->pointerUp(7);
  }
  float scale() { return world.engine.time().timeScale(); }
};

TEST(LevelScreen, CountdownThenGoAndTheRunTimerText) {
  Level l;
  l.world.frames(2);
  EXPECT_EQ(l.text("RidingCanvas/Countdown/count"), "9");
  EXPECT_EQ(l.text("RidingCanvas/RunTimeBack/RunTime"), "00:00:00");
  // With the 2 frames before, this comes to 548 frames or 9.13 s, just past the count of 9.
  l.world.seconds(9.1);
  EXPECT_EQ(l.find("RidingCanvas/Countdown"), nullptr) << "the countdown panel hides at go";
  EXPECT_NE(l.find("RidingCanvas/GoText"), nullptr) << "GO shows";
  l.world.seconds(1.5);
  EXPECT_EQ(l.find("RidingCanvas/GoText"), nullptr);
  // About 10.63 s have passed, 1.6 s of them after the count. Only minutes and seconds are
  // compared, as the last two digits depend on the exact frame.
  EXPECT_EQ(l.text("RidingCanvas/RunTimeBack/RunTime").substr(0, 5), "00:01");
}

TEST(LevelScreen, SlowMotionAndThePausePanel) {
  Level l;
  l.world.frames(2);
  EXPECT_EQ(l.text("RidingCanvas/SlowCount"), "x3");
  l.tap("RidingCanvas/SlowButton");
  // Read straight after the tap: the button sets the scale itself, without waiting for a frame.
  EXPECT_FLOAT_EQ(l.scale(), 0.4f);
  EXPECT_EQ(l.text("RidingCanvas/SlowCount"), "x2");
  l.tap("RidingCanvas/PauseButton");
  EXPECT_EQ(l.scale(), 0);
  ASSERT_NE(l.find("RidingCanvas/PausePanel"), nullptr);
  l.tap("RidingCanvas/PausePanel/ResumeButton");
  // The pause began at 0.4, so a resume that restored the earlier scale would fail here.
  EXPECT_EQ(l.scale(), 1) << "resume runs at full speed, also out of slow motion";
  EXPECT_EQ(l.find("RidingCanvas/PausePanel"), nullptr);
}

TEST(LevelScreen, TheFinishPaysAndShowsItsPanel) {
  Level l;
  l.world.frames(2);
  auto* kc = l.find("gameScenario")->getComponent<riding::keyboardControls>();
  // Sets the run time by hand instead of riding for 50 s. No frame follows before the line is
  // crossed, so the panel shows exactly "00:50:00".
  kc->Timer = 50;  // between the limits of level 1
  Node* line = l.find("finish");
  auto* wheel = l.find("rigid_bike")->getComponent<platform::Collider>();
  line->getComponent<level::finish>()->onTriggerEnter(*wheel);
  // Read after the crossing, so the balance on the panel must already include the reward.
  const int money = l.world.prefs().getInt(playerdata::keys::money);
  EXPECT_GT(money, 250);
  ASSERT_NE(l.find("RidingCanvas/FinishPanel"), nullptr);
  EXPECT_EQ(l.text("RidingCanvas/FinishPanel/time"), "00:50:00");
  EXPECT_EQ(l.text("RidingCanvas/FinishPanel/balance"), std::to_string(money));
  EXPECT_FALSE(kc->Baslaaa);
  EXPECT_EQ(l.find("rigid_bike/crashSensor"), nullptr) << "no crash after the finish";
  // Ride again: the panel goes, the timer starts from 0, the line pays once more.
  l.tap("RidingCanvas/FinishPanel/AgainButton");
  // The panel, the timer and the crash sensor are all checked without a frame in between, so the
  // button's own handler has to reset them.
  EXPECT_EQ(l.find("RidingCanvas/FinishPanel"), nullptr);
  EXPECT_TRUE(kc->Baslaaa);
  EXPECT_EQ(kc->Timer, 0);
  // `once` is true while the line can still pay.
  EXPECT_TRUE(line->getComponent<level::finish>()->once);
  EXPECT_NE(l.find("rigid_bike/crashSensor"), nullptr) << "a new run crashes again";
}

// The finish panel's level chooser on a built level: it starts on the level ridden, its
// arrows browse the level table and its lock follows the unlock keys.
TEST(FinishPanel, LevelChooserStartsOnTheLevelRiddenAndShowsTheNextOneLocked) {
  ridetest::RideWorld world;
  platform::UiSystem ui{world.engine, hudtest::fonts(), &world.input, nullptr};
  world.engine.addSubsystem(&ui);
  scenes::registerScenes(world.engine.scenes());
  world.prefs().setInt(playerdata::keys::level(3), 1);
  world.engine.scenes().loadSceneNow(3);
  Node* lock = world.engine.find("RidingCanvas")->findDeep("levelSon");
  ASSERT_NE(lock, nullptr);
  auto* son = lock->getComponent<level::levelSon>();
  ASSERT_NE(son, nullptr);
  EXPECT_EQ(son->deger, 2);
  EXPECT_FALSE(lock->activeSelf()) << "level 3 is unlocked";
  son->Sag();
  EXPECT_EQ(son->deger, 3);
  EXPECT_TRUE(lock->activeSelf());
  EXPECT_EQ(son->image.size(), 21u);
  EXPECT_EQ(son->leveldeger[3], scenes::levelTable()[3].price) << "the price is the level table's";
  world.engine.shutdown();
  world.engine.removeSubsystem(&ui);
}

// By night the gates' banners light themselves (a lit banner shows only what a lamp throws on
// it: the CHECKPOINT word was dark on dark); by day they take the sun like everything else.
TEST(LevelScreen, NightGatesLightTheirOwnBanners) {
  for (int index : {0, 14}) {  // level 1 (sunny), level 15 (night)
    Level l(index);
    const bool night = index == 14;
    for (const char* gate : {"StartGate", "CheckpointGate1", "FinishGate"}) {
      Node* banner = l.find(std::string(gate) + "/banner");
      ASSERT_NE(banner, nullptr) << gate;
      const auto& m = banner->getComponent<platform::MeshRenderer>()->sharedMaterial();
      EXPECT_EQ(m->shader() == platform::shaders::Unlit, night) << gate << " of level " << index + 1;
    }
  }
}

// By night the ground and the plants under the head lamp keep their colours: lit straight from
// above by the lamp, the moon and the ambient together, no channel of the grass, dirt, tufts,
// leaves or needles passes full white (the grass was 0.57 x 2.8 green: a flat lime), and a leafy
// crown is lit as a pine is (summer's leaves are twice as bright as its needles: they glowed
// while the pines stayed black).
TEST(LevelScreen, TheHeadLampLightsTheNightWithoutBurningItOut) {
  Level l(14);  // level 15, night
  Node* lamp = l.find("rigid_bike/headLamp");
  ASSERT_NE(lamp, nullptr);
  const auto* light = lamp->getComponent<platform::Light>();
  ASSERT_NE(light, nullptr);
  const scenes::kit::WeatherLook& night = scenes::kit::weatherLook(scenes::kit::Weather::Night);
  const scenes::kit::Palette& p = night.palette;
  auto ch = [](const platform::Color& c, int k) { return k == 0 ? c.r : k == 1 ? c.g : c.b; };
  for (const platform::Color& albedo : {p.grass, p.grassDry, p.tufts, p.dirt, p.worn, p.leaves, p.pine}) {
    for (int k = 0; k < 3; ++k) {
      const float lit = ch(albedo, k) * (ch(light->color, k) * light->intensity + ch(night.ambient, k) +
                                         ch(night.sunColor, k) * night.sunIntensity);
      EXPECT_LT(lit, 1.0f) << "channel " << k << " of (" << albedo.r << ", " << albedo.g << ", " << albedo.b << ")";
    }
  }
  auto luminance = [](platform::Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
  EXPECT_NEAR(luminance(p.leaves) / luminance(p.pine), 1.0f, 0.2f);
}

}  // namespace
