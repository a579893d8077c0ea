// The riding screen of the test track as a desktop player uses it: keys reach the input
// record through the on-screen controls (or, where the mode hides them, through the axes),
// in each of the three control modes, and the screen shows the controls of the mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/prefs/prefs.h"
#include "platform/render/image.h"
#include "platform/text/font_system.h"
#include "platform/ui/on_screen_joystick.h"
#include "platform/ui/pressable_control.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_text.h"
#include "playerdata/pref_keys.h"
#include "riding/control_hub.h"
#include "riding/kelbo_test.h"
#include "riding/keyboard_controls.h"
#include "riding/ride_fixture.h"
#include "scenes/kit/track_path.h"
#include "scenes/riding_hud.h"
#include "scenes/test_track.h"
#include "scenes_hud/hud_track.h"

namespace {

using platform::Key;
using platform::Node;

using hudtest::fonts;
using hudtest::HudTrack;

class RidingHudModes : public ::testing::TestWithParam<int> {};

TEST_P(RidingHudModes, PedalAndBrakeKeysReachTheInputRecord) {
  HudTrack t(GetParam());
  for (Key pedal : {Key::W, Key::UpArrow}) {
    t.hold(pedal, 0.1);
    EXPECT_EQ(t.hub->Vertical, 1) << "pedal key " << int(pedal);
    t.release(pedal);
    EXPECT_EQ(t.hub->Vertical, 0) << "pedal key " << int(pedal);
  }
  for (Key brake : {Key::S, Key::DownArrow}) {
    t.hold(brake, 0.1);
    EXPECT_FLOAT_EQ(t.hub->Vertical, -0.3f) << "brake key " << int(brake);
    t.release(brake);
    EXPECT_EQ(t.hub->Vertical, 0) << "brake key " << int(brake);
  }
}

TEST_P(RidingHudModes, HoldingThePedalKeyRidesAwayLevel) {
  // The pedal key drives the pedal control only: it must not also pitch the bicycle
  // through the keyboard's "Vertical" axis (that stood it in a wheelie at walking pace).
  HudTrack t(GetParam());
  Node* bike = t.world.engine.find("rigid_bike");
  for (Key pedal : {Key::W, Key::UpArrow}) {
    t.hold(pedal, 4);
    EXPECT_GT(riding::KelboTest::bikeSpeed, 20) << "pedal key " << int(pedal);
    const float pitch = platform::mathf::deltaAngle(0, bike->eulerAngles().x);
    EXPECT_LT(std::fabs(pitch), 10) << "pedal key " << int(pedal);
    t.release(pedal);
    t.hold(Key::R, 0.05);
    t.release(Key::R);
  }
  EXPECT_FALSE(t.controls->outsideControls == nullptr);
}

TEST_P(RidingHudModes, LeftAndRightKeysSteer) {
  HudTrack t(GetParam());
  struct Case {
    Key key;
    float sign;
  } cases[] = {{Key::LeftArrow, -1}, {Key::A, -1}, {Key::RightArrow, 1}, {Key::D, 1}};
  for (const Case& c : cases) {
    t.hold(c.key, 0.6);  // every mode reaches full lock within half a second
    EXPECT_NEAR(t.hub->Horizontal, c.sign, 0.05f) << "key " << int(c.key);
    t.release(c.key);
    t.world.seconds(0.6);
    EXPECT_NEAR(t.hub->Horizontal, 0, 0.05f) << "after key " << int(c.key);
  }
}

// Pedals down the test track's first straight until the bicycle makes `kmh`; false if the
// straight ran out first.
bool rideUpTo(HudTrack& t, float kmh) {
  t.world.frames(2);  // the bicycle's own speed, not a value left by an earlier world
  t.world.setKey(Key::W, true);
  for (int i = 0; i < 60 * 30 && riding::KelboTest::bikeSpeed < kmh; ++i) t.world.frames(1);
  t.world.setKey(Key::W, false);
  t.world.frames(1);
  return riding::KelboTest::bikeSpeed >= kmh;
}

const scenes::TrackPath& trackLine(HudTrack& t) {
  return *t.world.engine.find("track")->getComponent<scenes::TrackPath>();
}

TEST_P(RidingHudModes, ShortSteeringTapsAtSpeedStayOnTheTrack) {
  // A tap of the steering key at 50 km/h on the straight, then hands off for the next 1.5 s:
  // the bicycle must stay inside the 8 m track's half width (4 m of the centre line).
  constexpr float kHalfWidth = 4;
  struct Case {
    Key key;
    double seconds;
  } cases[] = {{Key::LeftArrow, 0.3}, {Key::LeftArrow, 0.6}, {Key::D, 0.3}, {Key::D, 0.6}};
  for (const Case& c : cases) {
    HudTrack t(GetParam());
    Node* bike = t.world.engine.find("rigid_bike");
    ASSERT_TRUE(rideUpTo(t, 50)) << "the straight should bring the bicycle to 50 km/h";
    const scenes::TrackPath& line = trackLine(t);
    const float before = line.projectAll(bike->position()).lateral;
    ASSERT_LT(std::fabs(before), 1) << "the ride up should keep to the line";
    float worst = 0;
    t.world.setKey(c.key, true);
    for (int f = 0; f < int(c.seconds * 60 + 0.5); ++f) {
      t.world.frames(1);
      worst = std::max(worst, std::fabs(line.projectAll(bike->position()).lateral));
    }
    t.world.setKey(c.key, false);
    for (int f = 0; f < 90; ++f) {
      t.world.frames(1);
      worst = std::max(worst, std::fabs(line.projectAll(bike->position()).lateral));
    }
    EXPECT_LT(worst, kHalfWidth) << "key " << int(c.key) << " for " << c.seconds << " s";
    EXPECT_FALSE(t.world.engine.find("rigid_bike")->getComponent<riding::KelboTest>()->crashed);
  }
}

TEST_P(RidingHudModes, AHeldSteeringKeyStillTurnsAtSpeed) {
  // Held at 50 km/h, a steering key turns the bicycle through a bend of a level (the tightest
  // are about 60 m in radius): the heading swings by 50 degrees within 4 s, about 55 m of
  // riding, the way the key points.
  struct Case {
    Key key;
    float sign;
  } cases[] = {{Key::A, -1}, {Key::RightArrow, 1}};
  for (const Case& c : cases) {
    HudTrack t(GetParam());
    Node* bike = t.world.engine.find("rigid_bike");
    ASSERT_TRUE(rideUpTo(t, 50));
    const float heading = bike->eulerAngles().y;
    t.world.setKey(c.key, true);
    float turned = 0;
    for (int f = 0; f < 60 * 4 && std::fabs(turned) < 50; ++f) {
      t.world.frames(1);
      turned = platform::mathf::deltaAngle(heading, bike->eulerAngles().y);
    }
    EXPECT_GE(turned * c.sign, 50) << "key " << int(c.key);
    EXPECT_FALSE(bike->getComponent<riding::KelboTest>()->crashed);
  }
}

TEST_P(RidingHudModes, ControlsFadeWithKeysAndComeBackAtATouch) {
  HudTrack t(GetParam());
  Node* canvas = t.world.engine.find("RidingCanvas");
  auto* fade = canvas->getComponent<scenes::ControlsFade>();
  ASSERT_NE(fade, nullptr);
  auto* pedalFace = t.world.engine.find("RidingCanvas/PedalButton")->getComponent<platform::RawImage>();
  auto* pedalGlyph = t.world.engine.find("RidingCanvas/PedalButton/glyph")->getComponent<platform::UIText>();
  const float faceAlpha = pedalFace->color.a, glyphAlpha = pedalGlyph->color.a;
  t.world.frames(5);
  EXPECT_FLOAT_EQ(fade->alpha(), 1) << "shown until a key is used";

  t.hold(Key::W, 0.2);  // half the fade
  EXPECT_GT(fade->alpha(), 0.25f);
  EXPECT_LT(fade->alpha(), 0.75f);
  t.world.seconds(0.3);
  EXPECT_EQ(fade->alpha(), 0);
  EXPECT_EQ(pedalFace->color.a, 0);
  EXPECT_EQ(pedalGlyph->color.a, 0);
  auto* knob = t.world.engine.find("RidingCanvas/JoyStick/knob");
  auto* ring = t.world.engine.find("RidingCanvas/JoyStick/ring");
  if (knob && ring) {  // shown in joystick mode: the knob stays faintly as the keys' steering
    EXPECT_EQ(ring->getComponent<platform::RawImage>()->color.a, 0);
    EXPECT_NEAR(knob->getComponent<platform::RawImage>()->color.a, 0.8f * 0.6f, 1e-4f);
  }
  EXPECT_EQ(t.hub->Vertical, 1) << "the faded pedal still answers to its key";
  t.release(Key::W);
  EXPECT_EQ(t.hub->Vertical, 0);
  t.hold(Key::LeftArrow, 0.6);
  EXPECT_LT(t.hub->Horizontal, -0.5f) << "steering from the keys with the controls gone";
  t.release(Key::LeftArrow);

  // A touch anywhere brings them back over the same time, with their own alphas.
  bool touch = true;
  t.world.pump.addFeeder([&touch](platform::Input& in) {
    if (touch) in.pointerDown(1, {640, 360});
    touch = false;
  });
  t.world.frames(1);
  EXPECT_GT(fade->alpha(), 0);
  t.world.seconds(0.5);
  EXPECT_FLOAT_EQ(fade->alpha(), 1);
  EXPECT_FLOAT_EQ(pedalFace->color.a, faceAlpha);
  EXPECT_FLOAT_EQ(pedalGlyph->color.a, glyphAlpha);
  t.world.frames(10);
  EXPECT_FLOAT_EQ(fade->alpha(), 1) << "a held touch keeps them";
}

TEST(RidingHud, TheJoystickKnobShowsTheKeysAxis) {
  HudTrack t(2);
  auto* stick = t.world.engine.find("RidingCanvas/JoyStick")->getComponent<platform::OnScreenJoystick>();
  ASSERT_NE(stick, nullptr);
  auto* knob = stick->knob->getComponent<platform::RectTransform>();
  struct Case {
    Key key;
    double seconds;
  } cases[] = {{Key::RightArrow, 0.1}, {Key::RightArrow, 0.6}, {Key::A, 0.2}};
  for (const Case& c : cases) {
    t.hold(c.key, c.seconds);
    const float axis = t.world.input.getAxis("Horizontal");
    ASSERT_GT(std::fabs(axis), 0.1f);
    EXPECT_NEAR(knob->anchoredPosition.x, axis * stick->movementRange, 1e-3f) << "key " << int(c.key);
    EXPECT_NEAR(knob->anchoredPosition.y, 0, 1e-3f);
    t.release(c.key);
    t.world.seconds(1);
    EXPECT_NEAR(knob->anchoredPosition.x, 0, 1e-3f) << "centred again after key " << int(c.key);
  }
  // The pad's stick too, up showing as up the screen (y down).
  t.world.input.setAxis("Vertical", platform::AxisSource::Gamepad, 0.5f);
  t.world.frames(2);
  EXPECT_NEAR(knob->anchoredPosition.y, -0.5f * stick->movementRange, 1e-3f);
}

TEST(KeySteering, ShareAndRateNarrowWithSpeed) {
  struct Case {
    float kmh, share, rate;
  } cases[] = {{0, 1, 3}, {10, 1, 3}, {30, 0.825f, 1.9f}, {50, 0.65f, 0.8f}, {90, 0.65f, 0.8f}, {-50, 0.65f, 0.8f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(scenes::KeySteering::shareAt(c.kmh), c.share, 1e-4f) << c.kmh << " km/h";
    EXPECT_NEAR(scenes::KeySteering::rateAt(c.kmh), c.rate, 1e-4f) << c.kmh << " km/h";
  }
}

TEST_P(RidingHudModes, ShowsTheControlsOfTheMode) {
  HudTrack t(GetParam());
  struct Visible {
    bool steer, pitch, joystick;
  };
  const Visible want[] = {{true, true, false}, {false, true, false}, {false, false, true}};
  const Visible& v = want[GetParam()];
  EXPECT_EQ(t.shown("SolBut"), v.steer);
  EXPECT_EQ(t.shown("SagBut"), v.steer);
  EXPECT_EQ(t.shown("YukariBut"), v.pitch);
  EXPECT_EQ(t.shown("AsagiBut"), v.pitch);
  EXPECT_EQ(t.shown("JoyStick"), v.joystick);
  for (const char* always : {"PedalButton", "BrakeButton", "PauseButton", "RestartButton", "DrinkButton",
                             "StaminaFrame/StamiaBar", "te", "İcecekSayisi", "StaminaFrame/StaminaIcon/bolt"})
    EXPECT_TRUE(t.shown(always)) << always;
  EXPECT_FALSE(t.shown("PausePanel"));
}

std::string modeName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"Buttons", "Tilt", "Joystick"};
  return kNames[info.param];
}
INSTANTIATE_TEST_SUITE_P(ControlModes, RidingHudModes, ::testing::Values(0, 1, 2), modeName);

TEST(RidingHud, EscapePausesAndResumes) {
  HudTrack t(2);
  t.hold(Key::Escape, 0.05);
  EXPECT_TRUE(t.shown("PausePanel"));
  EXPECT_EQ(t.world.engine.time().timeScale(), 0);
  t.release(Key::Escape);
  t.world.frames(3);
  EXPECT_TRUE(t.shown("PausePanel")) << "releasing the key keeps the pause";
  t.hold(Key::Escape, 0.05);
  EXPECT_FALSE(t.shown("PausePanel"));
  EXPECT_EQ(t.world.engine.time().timeScale(), 1);
}

TEST(RidingHud, StaminaBarAndPercentageFollowPedalling) {
  HudTrack t(0);
  Node* bar = t.world.engine.find("RidingCanvas/StaminaFrame/StamiaBar");
  ASSERT_NE(bar, nullptr);
  t.hold(Key::W, 2);  // 2 s of the 8 s budget
  EXPECT_NEAR(bar->localScale().x, 0.75f, 0.03f);
  EXPECT_NEAR(t.controls->Stamia, 6, 0.1f);
}

TEST(RidingHud, TheStaminaBarCarriesABoltIcon) {
  HudTrack t(0);
  Node* icon = t.world.engine.find("RidingCanvas/StaminaFrame/StaminaIcon");
  Node* frame = t.world.engine.find("RidingCanvas/StaminaFrame");
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(frame, nullptr);
  auto* iconRect = icon->getComponent<platform::RectTransform>();
  auto* frameRect = frame->getComponent<platform::RectTransform>();
  // Just left of the bar (clear of it), level with it; placed from the frame's top left.
  const float iconRight = iconRect->anchoredPosition.x + iconRect->sizeDelta.x;
  EXPECT_LE(iconRight, 0);
  EXPECT_GT(iconRight, -20);
  const float iconMid = iconRect->anchoredPosition.y + iconRect->sizeDelta.y / 2;
  EXPECT_NEAR(iconMid, frameRect->sizeDelta.y / 2, 2);
  EXPECT_GE(frameRect->anchoredPosition.x + iconRect->anchoredPosition.x, 0) << "on the screen";
  // The bolt is drawn: solid through its middle, clear in the corners of its square.
  auto* bolt = t.world.engine.find("RidingCanvas/StaminaFrame/StaminaIcon/bolt")->getComponent<platform::RawImage>();
  ASSERT_NE(bolt, nullptr);
  ASSERT_TRUE(bolt->texture);
  const platform::Image& img = *bolt->texture;
  ASSERT_EQ(img.channels, 4);
  auto alphaAt = [&](float u, float v) {
    const int x = int(u * float(img.width)), y = int(v * float(img.height));
    return img.pixels[(size_t(y) * size_t(img.width) + size_t(x)) * 4 + 3];
  };
  struct Sample {
    float u, v;
    bool solid;
  } samples[] = {{0.5f, 0.47f, true},   {0.6f, 0.1f, true},    {0.4f, 0.8f, true},    {0.05f, 0.05f, false},
                 {0.95f, 0.05f, false}, {0.05f, 0.95f, false}, {0.95f, 0.95f, false}, {0.8f, 0.7f, false}};
  for (const Sample& p : samples) EXPECT_EQ(alphaAt(p.u, p.v) > 200, p.solid) << p.u << ", " << p.v;
  EXPECT_FALSE(icon->getComponent<platform::RawImage>()->raycastTarget) << "the icon does not take presses";
}

TEST(RidingHud, RestartKeyPutsTheBicycleBackAtTheStart) {
  HudTrack t(0);
  Node* bike = t.world.engine.find("rigid_bike");
  Node* start = t.world.engine.find("start");
  t.hold(Key::W, 3);
  ASSERT_GT(distance(bike->position(), start->position()), 5) << "the bicycle should have ridden off";
  t.hold(Key::R, 0.05);
  EXPECT_LT(distance(bike->position(), start->position()), 0.5f);
}

}  // namespace
