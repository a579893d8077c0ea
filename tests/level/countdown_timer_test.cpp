// The countdown (its ticks and clips, held by a paused clock, the online start at the end of
// the frame) and the run timer on keyboardControls with its time text.

#include <gtest/gtest.h>

#include "level/gerisay.h"
#include "level_world.h"
#include "platform/ui/ui_text.h"
#include "riding/control_hub.h"
#include "riding/keyboard_controls.h"
#include "riding/time_text.h"

namespace {

using platform::Node;

// Builds a small riding scene in a test world, steps it by frames or seconds, and reads back the
// count text, the voice clip, the run timer and the advert calls. The scene index and the initial
// Basla flag passed to build pick the case: index 3 with the flag raised counts at once, index 22
// with it lowered waits. When the count ends, Basladi turns true and Timer on keyboardControls
// begins to grow, so the tests watch both sides of that hand-over. The last test needs no scene
// and checks the time formatting alone.
struct CountdownScene {
  level::gerisay* countdown = nullptr;
  riding::keyboardControls* kc = nullptr;
  Node *panel = nullptr, *count = nullptr, *clockText = nullptr;
  platform::AudioSource* voice = nullptr;
};

// A riding canvas with the countdown panel and "gameScenario" with the run timer.
CountdownScene build(leveltest::LevelWorld& w, int sceneIndex, bool basla) {
  // The build lambda fills this struct by reference while the scene is made, so the pointers are
  // usable once load has returned. They point into the scene and are valid no longer than the
  // world that holds it.
  CountdownScene s;
  w.load(
      [&](platform::Scene& scene) {
        Node& canvas = scene.createRoot("RidingCanvas");
        canvas.tag = "canvas";
        s.voice = &leveltest::addSource(canvas, false);
        s.panel = &canvas.addChild("countdown");
        s.count = &s.panel->addChild("count");
        s.count->addComponent<platform::UIText>().text = "scene text";
        s.clockText = &canvas.addChild("runTime");
        s.clockText->addComponent<platform::UIText>();
        s.countdown = &canvas.addComponent<level::gerisay>();
        s.countdown->te = s.count;
        // Set during the build, before the first frame is stepped, so the countdown already finds
        // its start condition when it begins.
        s.countdown->Basla = basla;
        s.countdown->uc = leveltest::loopClip();
        s.countdown->iki = leveltest::loopClip();
        s.countdown->bir = leveltest::loopClip();
        s.countdown->go = leveltest::loopClip();
        Node& g = scene.createRoot("gameScenario");
        g.addComponent<riding::controlHub>();
        s.kc = &g.addComponent<riding::keyboardControls>();
        s.kc->Canvas = &canvas;
        s.kc->zaman = s.clockText;
      },
      sceneIndex);
  return s;
}

std::string shown(Node* n) { return n->getComponent<platform::UIText>()->text; }

// Checks the whole single-player sequence: 9 shows after the first frame, eight ticks bring it
// down to 1, and the ninth second brings go. The run timer has to stay at exactly 0 until then.
TEST(Countdown, CountsNineTicksWithTheirClipsThenGoStartsTheRunTimer) {
  leveltest::LevelWorld w;
  CountdownScene s = build(w, 3, true);
  w.frames(1);
  EXPECT_EQ(shown(s.count), "9");
  EXPECT_EQ(w.calls.interstitialsAt.size(), 1u) << "a single-player level asks for an advert at its start";

  // Each tick shows the decreased count and plays its clip: three for 8..3, then two, one.
  const std::shared_ptr<platform::AudioClip> expected[] = {s.countdown->uc,  s.countdown->uc, s.countdown->uc,
                                                           s.countdown->uc,  s.countdown->uc, s.countdown->uc,
                                                           s.countdown->iki, s.countdown->bir};
  // The index 8 - shownCount walks the table from its front: 8 gives entry 0, 3 gives entry 5, the
  // last uc, 2 gives entry 6, iki, and 1 gives entry 7, bir. Clips are compared as pointers, so
  // the very same clip object must be on the source.
  for (int shownCount = 8; shownCount >= 1; --shownCount) {
    w.seconds(1);
    EXPECT_EQ(shown(s.count), std::to_string(shownCount));
    EXPECT_EQ(s.voice->clip, expected[8 - shownCount]) << "at " << shownCount;
    EXPECT_FALSE(s.countdown->Basladi);
    EXPECT_EQ(s.kc->Timer, 0);
  }
  EXPECT_EQ(shown(s.clockText), "00:00:00");
  w.seconds(1);
  EXPECT_TRUE(s.countdown->Basladi) << "go 9 s after the start";
  EXPECT_EQ(s.voice->clip, s.countdown->go);
  EXPECT_FALSE(s.panel->activeSelf()) << "the countdown panel hides at go";
  w.seconds(2);
  // The tolerance allows for go falling a few frames before the end of the previous second, which
  // lets the timer run slightly past 2.
  EXPECT_NEAR(s.kc->Timer, 2, 0.05);
}

TEST(Countdown, APausedClockHoldsTheCountAndTheRunTimer) {
  leveltest::LevelWorld w;
  CountdownScene s = build(w, 3, true);
  // Stopping at 3.5 s samples midway between two ticks: three have passed, 9 - 3 = 6, and a frame
  // of drift cannot change the result.
  w.seconds(3.5);
  EXPECT_EQ(shown(s.count), "6");
  w.engine.time().setTimeScale(0);
  w.frames(600);
  EXPECT_EQ(shown(s.count), "6");
  w.engine.time().setTimeScale(1);
  // 3.5 s + 6 s = 9.5 s of game time, past go at 9 s. Time lost in the pause does not count, and
  // the run timer has already started when its value is saved.
  w.seconds(6);
  ASSERT_TRUE(s.countdown->Basladi);
  const float before = s.kc->Timer;
  w.engine.time().setTimeScale(0);
  w.frames(120);
  EXPECT_EQ(s.kc->Timer, before);
  // A disabled input behaviour (from a crash to the spawn) holds the timer too.
  w.engine.time().setTimeScale(1);
  // The clock is running again here, so the disabled behaviour is the sole reason left for the
  // timer to stand still.
  s.kc->setEnabled(false);
  w.seconds(1);
  EXPECT_EQ(s.kc->Timer, before);
  // So does the finish line's stop.
  s.kc->setEnabled(true);
  // The behaviour is enabled again first, so that this flag alone is what holds the timer.
  s.kc->Baslaaa = false;
  w.seconds(1);
  EXPECT_EQ(s.kc->Timer, before);
}

// Twelve seconds is longer than a full nine-second count, so a 9 still on show proves that
// counting has not begun, not that it is slow.
TEST(Countdown, OnTheRaceTrackItWaitsForTheStartMessageAndBeginsAtTheEndOfThatFrame) {
  leveltest::LevelWorld w;
  CountdownScene s = build(w, 22, false);
  w.seconds(12);
  EXPECT_EQ(shown(s.count), "9");
  EXPECT_FALSE(s.countdown->Basladi);
  EXPECT_TRUE(w.calls.interstitialsAt.empty());

  s.countdown->Basla = true;  // the start message, handled during a frame
  w.frames(1);
  EXPECT_FALSE(s.countdown->Basla) << "consumed by the end-of-frame check";
  w.seconds(9);
  EXPECT_TRUE(s.countdown->Basladi);
  EXPECT_TRUE(w.calls.interstitialsAt.empty()) << "the race start asks for no advert";
}

// At 3.5 s a single count shows 6. A second routine started by the flag at 2 s would take extra
// ticks and show a lower number.
TEST(Countdown, RaisingBaslaInASinglePlayerLevelLaterStartsNoSecondCount) {
  leveltest::LevelWorld w;
  CountdownScene s = build(w, 3, true);
  w.seconds(2);
  s.countdown->Basla = true;
  w.seconds(1.5);
  EXPECT_EQ(shown(s.count), "6") << "one tick a second, not two";
}

// Hundredths are cut, not rounded: 59.999 s gives 99 and does not roll over to a minute. There is
// no hours field, so 6000 s becomes 100 minutes and the first field widens to three digits.
TEST(RunTimer, TimeText) {
  const struct {
    float seconds;
    const char* text;
  } cases[] = {{9.25f, "00:09:25"}, {75.5f, "01:15:50"},   {600, "10:00:00"},
               {6000, "100:00:00"}, {59.999f, "00:59:99"}, {0, "00:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(riding::timeText(c.seconds).text(), c.text) << c.seconds;
}

}  // namespace
