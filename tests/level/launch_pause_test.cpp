// The start button and its loading screen, and the pause panel's scene actions.

#include <gtest/gtest.h>

#include "level/basla.h"
#include "level/resettt.h"
#include "level_world.h"
#include "platform/ui/ui_text.h"
#include "playerdata/pref_keys.h"

namespace {

using platform::Node;

// The scene builder in LaunchWorld fills these pointers, and the nodes belong to that scene. The
// tests follow them only while scene 0 is active, before a loaded level replaces it.
struct Menu {
  level::Basla* start = nullptr;
  Node *lock = nullptr, *loading = nullptr, *text = nullptr;
  platform::AudioSource* click = nullptr;
};

// A menu at scene 0 and levels 1 and 21 that count how often they were built.
struct LaunchWorld {
  leveltest::LevelWorld w;
  Menu m;
  // Indexed directly by build index, so the array has to reach past 21, the highest scene
  // registered here.
  int built[23] = {};
  explicit LaunchWorld(int level) {
    // A tap loads build index Level + 1, so levels 0 and 20 need scenes 1 and 21. The builders
    // capture this and write to built, so a LaunchWorld must stay where it was constructed.
    for (int scene : {1, 21})
      w.engine.scenes().registerScene(scene, "level", [this, scene](platform::Scene& s) {
        ++built[scene];
        s.createRoot("levelContent");
      });
    w.load(
        [this, level](platform::Scene& scene) {
          Node& button = scene.createRoot("start");
          m.click = &leveltest::addSource(button, false);
          m.start = &button.addComponent<level::Basla>();
          m.start->Level = level;
          m.lock = &scene.createRoot("lock");
          // An inactive lock means the level is open; a test that needs a closed level activates
          // it after construction.
          m.lock->setActive(false);
          m.start->Lock = m.lock;
          m.loading = &scene.createRoot("loading");
          m.text = &m.loading->addChild("text");
          m.text->addComponent<platform::UIText>().text = "scene text";
          m.loading->setActive(false);
          m.start->canvas = m.loading;
        },
        0);
    w.frames(1);
  }
};

std::string shown(Node* n) { return n->getComponent<platform::UIText>()->text; }

TEST(StartButton, ALockedLevelOnlyClicks) {
  LaunchWorld l(0);
  l.m.lock->setActive(true);
  l.m.start->onTap();
  EXPECT_TRUE(l.m.click->isPlaying());
  EXPECT_FALSE(l.m.loading->activeSelf());
  // A refused tap must not use up the single load, so once is still set.
  EXPECT_TRUE(l.m.start->once);
  // Gives a wrongly started load a full second of frames to show itself.
  l.w.seconds(1);
  EXPECT_EQ(l.w.engine.scenes().activeSceneIndex(), 0);
}

TEST(StartButton, ATapLoadsTheLevelOnceAndASecondTapOnlyClicks) {
  LaunchWorld l(20);
  l.m.start->onTap();
  EXPECT_TRUE(l.m.loading->activeSelf());
  EXPECT_FALSE(l.m.start->once);
  // The first tap's one-second clip would still be playing, so without this stop the next
  // isPlaying check would pass even if the second tap were silent.
  l.m.click->stop();
  l.m.start->onTap();
  EXPECT_TRUE(l.m.click->isPlaying());
  l.w.seconds(1);
  EXPECT_EQ(l.w.engine.scenes().activeSceneIndex(), 21) << "level index 20 is scene 21";
  EXPECT_EQ(l.built[21], 1) << "one load only";
}

TEST(StartButton, TheLoadingTextCyclesEveryFifthOfASecond) {
  LaunchWorld l(0);
  l.m.loading->setActive(true);
  // The routine is started directly because onTap would also load the level and take the text away
  // with scene 0.
  l.m.start->startRoutine(l.m.start->Loading());
  l.w.seconds(0.19);
  EXPECT_EQ(shown(l.m.text), "scene text") << "until the first step";
  const char* expected[] = {"Loading", "Loading .", "Loading ..", "Loading ...", "Loading"};
  l.w.seconds(0.1);  // sample between two steps
  // Time advances in whole frames of 1/60 s, so the samples fall near 0.3, 0.5, 0.7, 0.9 and 1.1
  // s, about half a step away from the changes at multiples of 0.2 s. The fifth sample shows the
  // wrap back to the plain text.
  for (const char* e : expected) {
    EXPECT_EQ(shown(l.m.text), e);
    l.w.seconds(0.2);
  }
}

TEST(StartButton, LevelIndex0LoadsScene1AndAPausedClockHoldsOnlyTheAnimation) {
  LaunchWorld l(0);
  l.w.engine.time().setTimeScale(0);
  l.m.start->onTap();
  // Frames are counted here because seconds() waits for the game clock, which stands still at time
  // scale 0, and would never return.
  for (int i = 0; i < 30; ++i) l.w.engine.frame(leveltest::LevelWorld::kFrame);
  EXPECT_EQ(l.w.engine.scenes().activeSceneIndex(), 1);
  EXPECT_EQ(l.built[1], 1);
}

TEST(StartButton, LoadingStepsFollowTheTable) {
  LaunchWorld l(0);
  l.m.loading->setActive(true);
  // Each case runs one step from a given value of a. From 3 the value wraps to 0, while 7 matches
  // no step and must leave both the number and the marker text "x" as they were.
  const struct {
    int before;
    const char* text;
    int after;
  } cases[] = {{0, "Loading", 1}, {1, "Loading .", 2}, {2, "Loading ..", 3}, {3, "Loading ...", 0}, {7, "x", 7}};
  for (const auto& c : cases) {
    l.m.text->getComponent<platform::UIText>()->text = "x";
    l.m.start->a = c.before;
    l.m.start->startRoutine(l.m.start->Loading());
    // Rounds up to 13 frames, about 0.217 s: enough for one step of 0.2 s and too short for a
    // second.
    l.w.seconds(0.21);
    // Without this the routine of one case would keep stepping during the next and change its text
    // and number.
    l.m.start->stopAllRoutines();
    EXPECT_EQ(shown(l.m.text), c.text) << c.before;
    EXPECT_EQ(l.m.start->a, c.after);
  }
}

TEST(PausePanel, MainMenuLoadsTheMenuOnceAndReserrReloadsTheLevelAtFullSpeed) {
  leveltest::LevelWorld w;
  int menus = 0, levels = 0;
  level::resettt* panel = nullptr;
  w.engine.scenes().registerScene(0, "menu", [&](platform::Scene& s) {
    ++menus;
    s.createRoot("menu");
  });
  w.load(
      [&](platform::Scene& s) {
        ++levels;
        // Reserr builds scene 7 again, which runs this lambda a second time and points panel at
        // the new component. The MainMenu calls further down therefore reach the reloaded panel,
        // not the destroyed one.
        panel = &s.createRoot("pause").addComponent<level::resettt>();
      },
      7);
  w.engine.time().setTimeScale(0);
  w.prefs().setInt(playerdata::keys::check, 2);
  panel->Reserr();
  // Checked before any frame runs: Reserr itself restores the clock and clears the checkpoint, and
  // the reload is counted after the next frame.
  EXPECT_EQ(w.engine.time().timeScale(), 1);
  EXPECT_EQ(w.prefs().getInt(playerdata::keys::check), 0) << "a reload starts at the start";
  w.frames(1);
  EXPECT_EQ(levels, 2);
  EXPECT_EQ(w.engine.scenes().activeSceneIndex(), 7);

  w.engine.time().setTimeScale(0);
  panel->MainMenu();
  // The second call comes before a frame has run, so the first load is still pending; menus must
  // nevertheless end at 1.
  panel->MainMenu();
  EXPECT_EQ(w.engine.time().timeScale(), 1);
  w.frames(2);
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(w.engine.scenes().activeSceneIndex(), 0);
}

// Backspace (the virtual button "Reset") goes back to the menu with nothing else of the run
// listening: the riding keys are off after a crash, the clock is stopped by the pause panel or
// slowed by slow motion. The menu runs at full speed; holding the key loads it once.
TEST(PausePanel, ResetGoesBackToTheMenuAtFullSpeedInEveryState) {
  for (float scale : {1.0f, 0.0f, 0.3f}) {
    // A new world for each scale keeps the held key, the changed clock and the loaded menu of one
    // pass out of the next.
    leveltest::LevelWorld w;
    int menus = 0;
    w.engine.scenes().registerScene(0, "menu", [&](platform::Scene& s) {
      ++menus;
      s.createRoot("menu");
    });
    w.load([&](platform::Scene& s) { s.createRoot("gameScenario").addComponent<level::resettt>(); }, 7);
    w.frames(2);
    w.engine.time().setTimeScale(scale);
    w.input.setKey(platform::Key::Backspace, true);
    w.frames(3);
    EXPECT_EQ(w.engine.scenes().activeSceneIndex(), 0) << scale;
    EXPECT_EQ(menus, 1) << scale;
    EXPECT_EQ(w.engine.time().timeScale(), 1) << scale;
  }
}

}  // namespace
