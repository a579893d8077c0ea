// The finish line: strict reward limits, the money and time shown, the stopped run timer, the
// rating dialog on the first finish ever, whole seconds reported, the advert a second later,
// a disarmed line, the race track, and re-arming through the pause panel.

#include <gtest/gtest.h>

#include <climits>

#include "level/basla.h"
#include "level/finish.h"
#include "level/resettt.h"
#include "level/standing.h"
#include "level_world.h"
#include "platform/physics/collider.h"
#include "platform/ui/ui_text.h"
#include "playerdata/pref_keys.h"
#include "riding/control_hub.h"
#include "riding/keyboard_controls.h"

namespace {

namespace keys = playerdata::keys;
using platform::Node;

// What a test needs from the loaded scene: the timer to set, the wheel to send over the line, and
// the nodes the finish changes. The pointers refer into the scene and own nothing.
struct FinishScene {
  level::finish* line = nullptr;
  level::resettt* menu = nullptr;
  riding::keyboardControls* kc = nullptr;
  Node *detector = nullptr, *panel = nullptr, *money = nullptr, *time = nullptr;
  platform::Collider* wheel = nullptr;
};

// Index 4 is an ordinary level and 22 the race track; the index also picks the best-time key.
// Calling this again on the same world loads a new scene over the same store.
FinishScene build(leveltest::LevelWorld& w, int sceneIndex = 4) {
  FinishScene s;
  w.load(
      [&](platform::Scene& scene) {
        Node& bike = scene.createRoot("rigid_bike");
        s.detector = &bike.addChild("crashSensor");
        s.wheel = &bike.addComponent<platform::SphereCollider>();
        Node& g = scene.createRoot("gameScenario");
        g.addComponent<riding::controlHub>();
        s.kc = &g.addComponent<riding::keyboardControls>();
        Node& ui = scene.createRoot("ui");
        s.panel = &ui.addChild("finishPanel");
        // Hidden first, so that an active panel after the contact shows the finish opened it.
        s.panel->setActive(false);
        s.money = &s.panel->addChild("balance");
        // A marker text: if it is still there after the finish, nothing was written to the
        // display.
        s.money->addComponent<platform::UIText>().text = "scene";
        s.time = &s.panel->addChild("time");
        s.time->addComponent<platform::UIText>().text = "scene";
        Node& line = scene.createRoot("finish");
        s.line = &line.addComponent<level::finish>();
        s.line->CarpmaAliglaayci = s.detector;
        s.line->BitisPanel = s.panel;
        s.line->Dollar = s.money;
        s.line->zaman = s.time;
        s.line->ScoreTablo = "CgkIvornak0000001A";
        // Below 60 s pays 300, from 60 to below 80 pays 200, and from 80 up pays 100.
        s.line->ZamanEniyi = 60;
        s.line->NormalZaman = 80;
        s.line->EnIyiPara = 300;
        s.line->OrtaPara = 200;
        s.line->EnKotuPara = 100;
        s.menu = &ui.addComponent<level::resettt>();
        s.menu->GameScenerio = &g;
        s.menu->finis = &line;
      },
      sceneIndex);
  // Tests set the timer after this frame and call onTriggerEnter directly, with no frame between,
  // so the line sees exactly the time they chose.
  w.frames(1);
  return s;
}

std::string shown(Node* n) { return n->getComponent<platform::UIText>()->text; }

TEST(Finish, RewardLimitsAreStrictAndTheTimeIsReportedInWholeSecondsTimes1000) {
  // The money is the balance after starting from 1000. Parts of a second are cut, not rounded:
  // 59.999 reports 59000 and shows 00:59:99, where rounding would give a full minute.
  const struct {
    float time;
    int money;
    int64_t score;
    const char* text;
  } cases[] = {{59.999f, 1300, 59000, "00:59:99"},
               {60, 1200, 60000, "01:00:00"},
               {75.5f, 1200, 75000, "01:15:50"},
               {80, 1100, 80000, "01:20:00"},
               {9.25f, 1300, 9000, "00:09:25"}};
  for (const auto& c : cases) {
    leveltest::LevelWorld w;
    w.prefs().setInt(keys::money, 1000);
    FinishScene s = build(w);
    s.kc->Timer = c.time;
    s.line->onTriggerEnter(*s.wheel);
    EXPECT_EQ(w.prefs().getInt(keys::money), c.money) << c.time;
    EXPECT_EQ(shown(s.money), std::to_string(c.money));
    EXPECT_EQ(shown(s.time), c.text);
    EXPECT_EQ(s.line->Timer, c.time);
    // A hard stop, because the next lines read the first entry.
    ASSERT_EQ(w.calls.scores.size(), 1u);
    EXPECT_EQ(w.calls.scores[0].first, c.score) << c.time;
    EXPECT_EQ(w.calls.scores[0].second, "CgkIvornak0000001A");
    EXPECT_FALSE(s.kc->Baslaaa) << "the run timer stops";
    EXPECT_FALSE(s.detector->activeSelf()) << "no crash after the finish";
    EXPECT_TRUE(s.panel->activeSelf());
  }
}

TEST(Finish, ARewardOnAFullWalletStopsAtItsTop) {
  // The reward of 300 overshoots, overshoots by 200, and lands exactly on the top. A plain int sum
  // would overflow in the first two, which C++ leaves undefined.
  for (const int start : {INT_MAX, INT_MAX - 100, INT_MAX - 300}) {
    leveltest::LevelWorld w;
    w.prefs().setInt(keys::money, start);
    FinishScene s = build(w);
    s.kc->Timer = 59;  // a reward of 300
    s.line->onTriggerEnter(*s.wheel);
    EXPECT_EQ(w.prefs().getInt(keys::money), INT_MAX) << start;
    EXPECT_EQ(shown(s.money), std::to_string(INT_MAX));
  }
}

TEST(Finish, ASecondContactChangesNothingButTheFirstFinishEverAsksForARating) {
  leveltest::LevelWorld w;
  FinishScene s = build(w);
  // Between the two limits, so the run pays 200; a second payment would show as 400.
  s.kc->Timer = 70;
  s.line->onTriggerEnter(*s.wheel);
  s.line->onTriggerEnter(*s.wheel);  // the second wheel
  EXPECT_EQ(w.prefs().getInt(keys::money), 200);
  EXPECT_EQ(w.calls.scores.size(), 1u);
  ASSERT_EQ(w.calls.ratings.size(), 1u);
  EXPECT_EQ(w.calls.ratings[0], "com.Vornak.Trelvan");
  EXPECT_EQ(w.prefs().getInt(keys::rateshowed), 1);

  // Another level's first finish: no second rating.
  leveltest::LevelWorld w2;
  // The flag alone must hold the dialog back: this world is new and has seen no finish.
  w2.prefs().setInt(keys::rateshowed, 1);
  FinishScene s2 = build(w2);
  s2.line->onTriggerEnter(*s2.wheel);
  EXPECT_TRUE(w2.calls.ratings.empty());
}

TEST(Finish, TheInterstitialComesOneSecondOfGameTimeLater) {
  leveltest::LevelWorld w;
  FinishScene s = build(w);
  // Counted beforehand, so an advert from the scene's start does not pass for the one after the
  // finish.
  const size_t atStart = w.calls.interstitialsAt.size();
  s.line->onTriggerEnter(*s.wheel);
  const double finishedAt = w.clock();
  // Still nothing at 0.9 s, then exactly one more by 1.1 s, measured on the game's clock.
  w.seconds(0.9);
  EXPECT_EQ(w.calls.interstitialsAt.size(), atStart);
  w.seconds(0.2);
  ASSERT_EQ(w.calls.interstitialsAt.size(), atStart + 1);
  EXPECT_NEAR(w.calls.interstitialsAt.back() - finishedAt, 1, 0.02);
}

TEST(Finish, OnTheRaceTrackItPaysNothingAndShowsNoTimeButReportsIt) {
  leveltest::LevelWorld w;
  w.prefs().setInt(keys::money, 500);
  FinishScene s = build(w, 22);
  s.kc->Timer = 42.7f;
  s.line->onTriggerEnter(*s.wheel);
  EXPECT_EQ(w.prefs().getInt(keys::money), 500);
  EXPECT_EQ(shown(s.time), "scene");
  ASSERT_EQ(w.calls.scores.size(), 1u);
  EXPECT_EQ(w.calls.scores[0].first, 42000);
  EXPECT_FALSE(s.kc->Baslaaa);
}

TEST(PausePanel, PlayerResAndFinisSifirlaAllowASecondPaidRun) {
  leveltest::LevelWorld w;
  FinishScene s = build(w);
  // Any value but 0 would do, so that the reset below can be seen.
  w.prefs().setInt(keys::check, 3);
  s.kc->Timer = 90;
  s.line->onTriggerEnter(*s.wheel);
  EXPECT_EQ(w.prefs().getInt(keys::money), 100);

  // The checks follow both calls, so they prove the combined result, not which call resets what.
  s.menu->PlayerRes();
  s.menu->finisSifirla();
  EXPECT_EQ(w.prefs().getInt(keys::check), 0);
  EXPECT_EQ(s.kc->Timer, 0);
  EXPECT_TRUE(s.kc->Baslaaa);
  // True means armed. Left false, the next contact would count as a repeat and pay nothing.
  EXPECT_TRUE(s.line->once);
  s.kc->Timer = 50;
  s.line->onTriggerEnter(*s.wheel);
  // 90 s paid 100 and 50 s pays 300 on top.
  EXPECT_EQ(w.prefs().getInt(keys::money), 400) << "the second finish pays again";
  EXPECT_EQ(w.calls.scores.size(), 2u);
}

// The finish records the level's best time (only a faster run replaces it, and never on the
// race track), and the finish panel's standing shows what the run paid and its place against
// the targets: the stars of the band reached and the time of the next band up.
TEST(Finish, TheBestTimeAndTheRunsStandingAgainstTheTargets) {
  // The order matters, as all runs share one store: 70 is recorded, 80 is slower and leaves it, 60
  // and 59.5 each replace it. A run of exactly 60 is not below the first limit, so it gets two
  // stars and is still shown 01:00:00 as its target; the top band has no target left to show.
  const struct {
    float time;
    float bestAfter;
    const char* earned;
    const char* place;
  } runs[] = {{70, 70, "+200", "\u2605\u2605\u2606 01:00:00"},
              {80, 70, "+100", "\u2605\u2606\u2606 01:20:00"},
              {60, 60, "+200", "\u2605\u2605\u2606 01:00:00"},
              {59.5f, 59.5f, "+300", "\u2605\u2605\u2605"}};
  // Outside the loop, so each run meets the best time left by the one before.
  leveltest::LevelWorld w;
  for (const auto& r : runs) {
    FinishScene s = build(w);
    // Added once the scene is running, with its own frame before the finish, so the empty text is
    // checked on a started component.
    Node& panel = w.engine.find("ui")->addChild("standing");
    auto& standing = panel.addComponent<level::FinishStanding>();
    standing.finishLine = w.engine.find("finish");
    standing.earned = &panel.addChild("earned");
    standing.earned->addComponent<platform::UIText>();
    standing.place = &panel.addChild("place");
    standing.place->addComponent<platform::UIText>();
    w.frames(1);
    EXPECT_EQ(shown(standing.earned), "") << "nothing before the finish";
    s.kc->Timer = r.time;
    s.line->onTriggerEnter(*s.wheel);
    // The standing picks up the result on the next frame, not during the contact.
    w.frames(1);
    EXPECT_FLOAT_EQ(w.prefs().getFloat(keys::best(4)), r.bestAfter) << r.time;
    EXPECT_EQ(shown(standing.earned), r.earned) << r.time;
    EXPECT_EQ(shown(standing.place), r.place) << r.time;
  }
  // A separate world with no best time stored, so 0 means that no time was written.
  leveltest::LevelWorld race;
  FinishScene s = build(race, 22);
  s.kc->Timer = 30;
  s.line->onTriggerEnter(*s.wheel);
  EXPECT_EQ(race.prefs().getFloat(keys::best(22)), 0.0f) << "a race records no best time";
}

// A chooser's standing follows the level it shows: that level's two targets and best time.
TEST(LevelStanding, FollowsTheLevelTheChooserShows) {
  leveltest::LevelWorld w;
  // This is the record of the chooser's Level 1: the key's number is one above Level.
  w.prefs().setFloat(keys::best(2), 52.13f);
  level::LevelStanding* standing = nullptr;
  level::Basla* start = nullptr;
  w.load([&](platform::Scene& scene) {
    Node& chooser = scene.createRoot("Basla");
    start = &chooser.addComponent<level::Basla>();
    standing = &scene.createRoot("standing").addComponent<level::LevelStanding>();
    standing->chooser = &chooser;
    // One target per level, indexed by Level. Level 0 gives 45 and 70 s, shown as 00:45:00 and
    // 01:10:00.
    standing->ZamanEniyi = {45, 50.5f};
    standing->NormalZaman = {70, 90};
    standing->targets = &scene.createRoot("targets");
    standing->targets->addComponent<platform::UIText>();
    standing->best = &scene.createRoot("best");
    standing->best->addComponent<platform::UIText>();
  });
  w.frames(1);
  EXPECT_EQ(shown(standing->targets), "\u2605\u2605\u2605 00:45:00  \u2605\u2605 01:10:00");
  // A level without a stored time shows dashes rather than a time of zero.
  EXPECT_EQ(shown(standing->best), "\u2691 --:--:--") << "not finished yet";
  // Only the number changes, with no call to the standing, so it has to read the chooser each
  // frame. Level 1 turns 50.5 into 00:50:50 and 52.13 into 00:52:13.
  start->Level = 1;
  w.frames(1);
  EXPECT_EQ(shown(standing->targets), "\u2605\u2605\u2605 00:50:50  \u2605\u2605 01:30:00");
  EXPECT_EQ(shown(standing->best), "\u2691 00:52:13");
}

}  // namespace
