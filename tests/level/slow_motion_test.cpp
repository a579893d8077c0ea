// Slow motion: 0.4 for 5 s of game time, the bar, the charge counter, a second use while slow,
// no charge left, and the pause panel's resume during slow motion.

#include <gtest/gtest.h>

#include "level/resettt.h"
#include "level/zaman.h"
#include "level_world.h"
#include "platform/ui/ui_text.h"
#include "playerdata/pref_keys.h"

namespace {

namespace keys = playerdata::keys;
using platform::Node;

// Three tests use charges on a small scene and read back the time scale, the bar and the counter
// text. Each makes its own world, so charges and clocks start afresh. The world's seconds() counts
// game time while frames() counts real frames, and the expected numbers rest on that difference
// whenever the scale is not 1.
struct SlowScene {
  level::zaman* slow = nullptr;
  level::resettt* menu = nullptr;
  Node *counter = nullptr, *bar = nullptr, *pausePanel = nullptr;
};

// The charges are stored before the scene loads, so that the first frame already shows them in the
// counter. The lambda fills s by reference while load runs, so s is complete when it is returned.
SlowScene build(leveltest::LevelWorld& w, int charges) {
  w.prefs().setInt(keys::Slow, charges);
  SlowScene s;
  w.load([&](platform::Scene& scene) {
    Node& ui = scene.createRoot("ui");
    s.counter = &ui.addChild("slowCount");
    s.counter->addComponent<platform::UIText>();
    s.bar = &ui.addChild("slowBar");
    s.pausePanel = &ui.addChild("pausePanel");
    s.slow = &ui.addComponent<level::zaman>();
    s.slow->te = s.counter;
    s.slow->image = s.bar;
    s.menu = &ui.addComponent<level::resettt>();
    s.menu->PuasePanel = s.pausePanel;
  });
  w.frames(1);
  return s;
}

std::string shown(Node* n) { return n->getComponent<platform::UIText>()->text; }

TEST(SlowMotion, OneChargeRunsTheGameAt0Point4ForFiveSecondsOfGameTime) {
  leveltest::LevelWorld w;
  SlowScene s = build(w, 3);
  EXPECT_EQ(shown(s.counter), "x3");
  s.slow->SlowMotion();
  EXPECT_EQ(shown(s.counter), "x2");
  EXPECT_EQ(w.engine.time().timeScale(), 0.4f);
  const double realStart = w.engine.time().realClock();
  // Half of the 5 s leaves the bar at 1 - 2.5 / 5 = 0.5.
  w.seconds(2.5);
  EXPECT_NEAR(s.bar->localScale().x, 0.5f, 0.02f);
  EXPECT_NEAR(w.engine.time().realClock() - realStart, 6.25, 0.05) << "2.5 s of game time at 0.4";
  w.seconds(2.6);
  EXPECT_EQ(w.engine.time().timeScale(), 1);
  EXPECT_FALSE(s.slow->basla);
  EXPECT_LE(s.bar->localScale().x, 0) << "the bar keeps its last scale, just below empty";
}

TEST(SlowMotion, ASecondUseWhileSlowCostsAChargeAndStartsTheFiveSecondsAgain) {
  leveltest::LevelWorld w;
  SlowScene s = build(w, 2);
  s.slow->SlowMotion();
  w.seconds(4);
  s.slow->SlowMotion();
  EXPECT_EQ(shown(s.counter), "x0");
  w.frames(1);
  EXPECT_NEAR(s.bar->localScale().x, 1, 0.02) << "a fresh bar";
  w.seconds(4);
  EXPECT_EQ(w.engine.time().timeScale(), 0.4f) << "8 s after the first use, 4 after the second";
  w.seconds(1.2);
  EXPECT_EQ(w.engine.time().timeScale(), 1);
  s.slow->SlowMotion();  // none left
  EXPECT_EQ(w.engine.time().timeScale(), 1);
  EXPECT_EQ(shown(s.counter), "x0");
  EXPECT_EQ(w.prefs().getInt(keys::Slow), 0);
}

TEST(SlowMotion, PausedItHoldsAndResumingWithPlayRunsTheRestAtFullSpeed) {
  leveltest::LevelWorld w;
  SlowScene s = build(w, 1);
  s.slow->SlowMotion();
  w.seconds(2);
  w.engine.time().setTimeScale(0);  // the pause button
  // The pause is counted in frames, 300 being 5 s of real time: at scale 0 the game clock stands
  // still and seconds() would never return.
  w.frames(300);
  EXPECT_NEAR(s.slow->Zamann, 2, 0.05);
  s.menu->Play();
  EXPECT_FALSE(s.pausePanel->activeSelf());
  EXPECT_EQ(w.engine.time().timeScale(), 1);
  const double realStart = w.engine.time().realClock();
  // With 2 s used before the pause, 3 are left, and 3.1 s runs just past them.
  w.seconds(3.1);
  EXPECT_NEAR(w.engine.time().realClock() - realStart, 3.1, 0.05);
  EXPECT_FALSE(s.slow->basla);
  EXPECT_EQ(w.engine.time().timeScale(), 1);
}

}  // namespace
