#include <gtest/gtest.h>

#include <cmath>

#include "platform/input/input.h"

using platform::AxisSource;
using platform::Input;
using platform::Key;

namespace {
// One frame of `dt` seconds with `keys` held for all of it.
void frame(Input& in, float dt) { in.beginFrame(dt); }
}  // namespace

TEST(Input, KeyboardAxesRampAtThreePerSecondAndSnapThroughZero) {
  Input in;
  in.setKey(Key::RightArrow, true);
  struct Step {
    float dt, expected;
  };
  // 0.1 s steps: 0.3, 0.6, 0.9, then full.
  for (Step s : {Step{0.1f, 0.3f}, Step{0.1f, 0.6f}, Step{0.1f, 0.9f}, Step{0.1f, 1.0f}, Step{0.1f, 1.0f}}) {
    frame(in, s.dt);
    EXPECT_NEAR(in.getAxis("Horizontal"), s.expected, 1e-5f);
  }
  // Reversing snaps to 0 first, then ramps the other way.
  in.setKey(Key::RightArrow, false);
  in.setKey(Key::A, true);
  frame(in, 0.1f);
  EXPECT_NEAR(in.getAxis("Horizontal"), -0.3f, 1e-5f);
  // Released: back towards 0 at the same rate.
  in.setKey(Key::A, false);
  frame(in, 0.05f);
  EXPECT_NEAR(in.getAxis("Horizontal"), -0.15f, 1e-5f);
  EXPECT_EQ(in.getAxis("Sideways"), 0) << "unknown axes read 0";
}

TEST(Input, TheStrongestSourceWinsAndValuesAreClamped) {
  Input in;
  in.setAxis("Vertical", AxisSource::OnScreen, 0.4f);
  in.setAxis("Vertical", AxisSource::Gamepad, -0.7f);
  frame(in, 0.016f);
  EXPECT_FLOAT_EQ(in.getAxis("Vertical"), -0.7f);
  in.setAxis("Vertical", AxisSource::Script, 5.0f);
  EXPECT_FLOAT_EQ(in.getAxis("Vertical"), 1.0f);
  in.setAxis("Vertical", AxisSource::Script, std::nanf(""));
  EXPECT_FLOAT_EQ(in.getAxis("Vertical"), 1.0f) << "a non-number is ignored";
}

TEST(Input, AxisKeysCanBeTakenOffAndRestored) {
  Input in;
  in.setAxisKeys("Vertical", {}, {});
  in.setKey(Key::W, true);
  frame(in, 0.5f);
  EXPECT_EQ(in.getAxis("Vertical"), 0);
  EXPECT_TRUE(in.getKey(Key::W)) << "the key itself still reads held";
  in.resetAxisKeys();
  frame(in, 0.5f);
  EXPECT_FLOAT_EQ(in.getAxis("Vertical"), 1.0f);
}

TEST(Input, KeyAxisResponseSetsRateAndTravel) {
  // Each row: response (rate, limit), 0.1 s frames held, expected value.
  struct Case {
    float rate, limit;
    int frames;
    float expected;
  } cases[] = {
      {1, 0.3f, 1, 0.1f},  // ramping at 1/s
      {1, 0.3f, 2, 0.2f},  //
      {1, 0.3f, 5, 0.3f},  // stops at its travel
      {3, 1, 2, 0.6f},     // the default
      {0, 1, 5, 0},        // rate 0: the key does nothing
      {2, 7, 10, 1},       // travel beyond 1 is clamped
      {-4, 0.5f, 3, 0},    // a negative rate is treated as 0
  };
  for (const Case& c : cases) {
    Input in;
    in.setAxisKeyResponse("Horizontal", c.rate, c.limit);
    in.setKey(Key::LeftArrow, true);
    for (int i = 0; i < c.frames; ++i) frame(in, 0.1f);
    EXPECT_NEAR(in.getAxis("Horizontal"), -c.expected, 1e-5f) << c.rate << " " << c.limit << " " << c.frames;
    EXPECT_NEAR(in.getAxis("Horizontal", AxisSource::Keyboard), -c.expected, 1e-5f);
    EXPECT_EQ(in.getAxis("Vertical"), 0) << "the other axis keeps its own response";
  }
  // A travel narrowed while held pulls the value back at the rate; reset restores the default.
  Input in;
  in.setKey(Key::D, true);
  for (int i = 0; i < 5; ++i) frame(in, 0.1f);
  ASSERT_FLOAT_EQ(in.getAxis("Horizontal"), 1);
  in.setAxisKeyResponse("Horizontal", 2, 0.5f);
  frame(in, 0.1f);
  EXPECT_NEAR(in.getAxis("Horizontal"), 0.8f, 1e-5f);
  in.setAxisKeyResponse("Horizontal", 2, std::nanf(""));
  frame(in, 0.5f);
  EXPECT_NEAR(in.getAxis("Horizontal"), 0.5f, 1e-5f) << "a non-number response is ignored";
  in.resetAxisKeys();
  frame(in, 0.1f);
  EXPECT_NEAR(in.getAxis("Horizontal"), 0.8f, 1e-5f);
  in.setAxis("Horizontal", AxisSource::Gamepad, -0.9f);
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -0.9f);
  EXPECT_NEAR(in.getAxis("Horizontal", AxisSource::Keyboard), 0.8f, 1e-5f) << "one source alone";
  EXPECT_EQ(in.getAxis("Sideways", AxisSource::Keyboard), 0);
}

TEST(Input, KeyAndButtonEdgesLastOneFrame) {
  Input in;
  frame(in, 0.016f);
  in.setKey(Key::Backspace, true);
  EXPECT_TRUE(in.getKeyDown(Key::Backspace));
  frame(in, 0.016f);  // the virtual buttons read their keys at the start of a frame
  EXPECT_TRUE(in.getButtonDown("Reset"));
  EXPECT_TRUE(in.getButton("Reset"));
  EXPECT_FALSE(in.getKeyDown(Key::Backspace));
  frame(in, 0.016f);
  EXPECT_FALSE(in.getButtonDown("Reset"));
  EXPECT_TRUE(in.getButton("Reset"));
  in.setKey(Key::Backspace, false);
  EXPECT_TRUE(in.getKeyUp(Key::Backspace));
  frame(in, 0.016f);
  EXPECT_TRUE(in.getButtonUp("Reset"));
  in.setButton("Jump", AxisSource::Gamepad, true);
  frame(in, 0.016f);
  EXPECT_TRUE(in.getButtonDown("Jump"));
}

TEST(Input, PointersPressMoveAndRelease) {
  Input in;
  frame(in, 0.016f);
  in.pointerDown(1, {10, 20});
  in.pointerDown(2, {300, 40});
  ASSERT_EQ(in.pointers().size(), 2u);
  EXPECT_TRUE(in.pointers()[0].pressedThisFrame);
  frame(in, 0.016f);
  EXPECT_FALSE(in.pointers()[0].pressedThisFrame);
  in.pointerMove(1, {15, 25});
  in.pointerUp(2, {300, 40});
  EXPECT_EQ(in.pointers()[0].position.x, 15);
  EXPECT_TRUE(in.pointers()[1].releasedThisFrame);
  frame(in, 0.016f);
  ASSERT_EQ(in.pointers().size(), 1u) << "a lifted pointer is gone the frame after";
  in.releaseAll();
  EXPECT_FALSE(in.pointers()[0].down);
}

// Focus lost: what the player holds lets go, what a script sets stays.
TEST(Input, ReleasingAllLeavesWhatAScriptSets) {
  Input in;
  in.setKey(Key::RightArrow, true);
  in.setAxis("Vertical", AxisSource::Gamepad, -0.7f);
  in.setAxis("Vertical", AxisSource::OnScreen, 0.4f);
  in.setButton("Jump", AxisSource::Gamepad, true);
  in.setAxis("Horizontal", AxisSource::Script, 0.25f);
  in.setButton("Reset", AxisSource::Script, true);
  frame(in, 0.1f);
  in.releaseAll();
  frame(in, 0.1f);
  EXPECT_FALSE(in.getKey(Key::RightArrow));
  EXPECT_EQ(in.getAxis("Vertical"), 0);
  EXPECT_FALSE(in.getButton("Jump"));
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 0.25f) << "the keyboard's ramp is gone, the script's value stays";
  EXPECT_TRUE(in.getButton("Reset"));
}
