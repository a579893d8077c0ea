// Pressable controls and the on-screen joystick, driven through the input as the window
// backend drives it: pointer presses, moves and releases, and bound keys.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/on_screen_joystick.h"
#include "platform/ui/pressable_control.h"
#include "platform/ui/raw_image.h"
#include "ui_fixture.h"

namespace platform {
namespace {

using testing::uiChild;
using testing::UiWorld;

// A control that logs its events.
struct Logged {
  PressableControl* control = nullptr;
  std::vector<std::string>* log = nullptr;
  // The bound callbacks capture this and the raw name pointer, so a Logged must stay at its
  // address and name must outlive the control, as string literals do.
  void make(Node& n, const char* name, std::vector<std::string>& into, std::vector<Key> keys = {}) {
    control = &n.addComponent<PressableControl>();
    log = &into;
    control->keys = std::move(keys);
    control->bind([this, name] { log->push_back(std::string(name) + "+"); },
                  [this, name] { log->push_back(std::string(name) + "-"); });
  }
};

// Screen at the reference resolution: reference pixels are screen pixels.
struct Pedals : ::testing::Test {
  std::vector<std::string> log;
  Logged pedal, brake;
  // The member order matters: constructing world runs this callback at once, and it fills pedal
  // and brake and hands out log, so those three must exist first. On destruction world goes first,
  // while the objects its callbacks use are still there.
  UiWorld world{[this](Node& c) {
    // Anchor and pivot are both the bottom right corner, so on 1280×720 this rect spans x 1080 to
    // 1180 and y 520 to 620, with its centre at (1130, 570).
    pedal.make(uiChild(c, "pedal", {1, 1}, {-100, -100}, {100, 100}), "pedal", log, {Key::UpArrow, Key::W});
    brake.make(uiChild(c, "brake", {0, 1}, {100, -100}, {100, 100}), "brake", log, {Key::DownArrow, Key::S});
  }};
  // Centres of the two buttons in screen pixels (pivots sit at the anchors).
  Vec2 centre(const PressableControl* c) { return c->node().getComponent<RectTransform>()->rect().center(); }
};

TEST_F(Pedals, TwoTouchesHoldTwoControlsAndEachReleaseIsItsOwn) {
  // Rects come from the layout, so a frame runs before centre() reads them.
  world.frame();
  const Vec2 p = centre(pedal.control), b = centre(brake.control);
  world.frame([&](Input& in) {
    in.pointerDown(1, p);
    in.pointerDown(2, b);
  });
  EXPECT_EQ(log, (std::vector<std::string>{"pedal+", "brake+"}));
  EXPECT_TRUE(pedal.control->pressed());
  EXPECT_TRUE(brake.control->pressed());
  // The pedal finger slides off its button: it still holds it until lifted.
  world.frame([&](Input& in) { in.pointerMove(1, {640, 100}); });
  EXPECT_TRUE(pedal.control->pressed());
  world.frame([&](Input& in) { in.pointerUp(2, b); });
  EXPECT_EQ(log.back(), "brake-");
  EXPECT_TRUE(pedal.control->pressed());
  // The lift happens away from the button, so the release has to be matched to its holder by
  // pointer id, not by position.
  world.frame([&](Input& in) { in.pointerUp(1, {640, 100}); });
  EXPECT_EQ(log, (std::vector<std::string>{"pedal+", "brake+", "brake-", "pedal-"}));
}

TEST_F(Pedals, KeyAndTouchTogetherPressOnceAndReleaseWithTheLast) {
  world.frame();
  const Vec2 p = centre(pedal.control);
  world.frame([&](Input& in) { in.setKey(Key::W, true); });
  world.frame([&](Input& in) { in.pointerDown(1, p); });
  world.frame([&](Input& in) { in.setKey(Key::UpArrow, true); });
  EXPECT_EQ(log, (std::vector<std::string>{"pedal+"}));
  // W, pointer 1 and UpArrow count as one holder each. The first logs the press; the other two
  // raise the count without an event.
  EXPECT_EQ(pedal.control->holders(), 3);
  world.frame([&](Input& in) { in.setKey(Key::W, false); });
  world.frame([&](Input& in) { in.pointerUp(1, p); });
  EXPECT_EQ(log.size(), 1u);
  world.frame([&](Input& in) { in.setKey(Key::UpArrow, false); });
  EXPECT_EQ(log, (std::vector<std::string>{"pedal+", "pedal-"}));
  // A tap that presses and releases within one frame still gives both events.
  world.frame([&](Input& in) {
    // Both events arrive before the UI system runs, so looking at the pointer's final state alone
    // would miss the tap.
    in.pointerDown(3, p);
    in.pointerUp(3, p);
  });
  EXPECT_EQ(log, (std::vector<std::string>{"pedal+", "pedal-", "pedal+", "pedal-"}));
  EXPECT_FALSE(pedal.control->pressed());
}

TEST_F(Pedals, MousePressOutsideEveryControlPressesNothing) {
  world.frame();
  world.frame([&](Input& in) { in.pointerDown(0, {640, 360}); });
  world.frame([&](Input& in) { in.pointerUp(0, {640, 360}); });
  EXPECT_TRUE(log.empty());
}

TEST_F(Pedals, HidingAHeldControlReleasesIt) {
  world.frame();
  world.frame([&](Input& in) { in.pointerDown(1, centre(pedal.control)); });
  // The brake is held as well, to show that hiding the pedal releases the pedal alone.
  world.frame([&](Input& in) { in.setKey(Key::S, true); });
  // No frame runs before the log is checked: deactivating the node has to log the release
  // immediately.
  pedal.control->node().setActive(false);
  EXPECT_EQ(log, (std::vector<std::string>{"pedal+", "brake+", "pedal-"}));
  // The finger lifting later changes nothing; shown again, the control is free.
  world.frame([&](Input& in) { in.pointerUp(1, {0, 0}); });
  pedal.control->node().setActive(true);
  world.frame();
  EXPECT_FALSE(pedal.control->pressed());
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(Pedals, NonInteractableControlIgnoresPresses) {
  world.frame();
  pedal.control->interactable = false;
  world.frame([&](Input& in) {
    in.pointerDown(1, centre(pedal.control));
    in.setKey(Key::W, true);
  });
  EXPECT_TRUE(log.empty());
}

TEST(Controls, APanelInFrontShieldsTheControlsBehindIt) {
  std::vector<std::string> log;
  Logged button;
  Node* panel = nullptr;
  UiWorld world([&](Node& c) {
    button.make(uiChild(c, "button", {0.5f, 0.5f}, {0, 0}, {200, 100}), "button", log);
    // As the later sibling the panel lies in front of the button. Its size is zero until stretch()
    // makes it fill the canvas.
    panel = &uiChild(c, "pause", {0, 0}, {0, 0}, {0, 0});
    panel->getComponent<RectTransform>()->stretch();
    panel->addComponent<Panel>();
  });
  world.frame([&](Input& in) { in.pointerDown(1, {640, 360}); });
  world.frame([&](Input& in) { in.pointerUp(1, {640, 360}); });
  EXPECT_TRUE(log.empty());
  panel->setActive(false);
  world.frame([&](Input& in) { in.pointerDown(1, {640, 360}); });
  EXPECT_EQ(log, (std::vector<std::string>{"button+"}));
}

TEST(Controls, ALabelOnAButtonPassesThePressToTheButton) {
  std::vector<std::string> log;
  Logged button;
  UiWorld world([&](Node& c) {
    Node& b = uiChild(c, "button", {0.5f, 0.5f}, {0, 0}, {200, 100});
    button.make(b, "button", log);
    Node& label = uiChild(b, "label", {0, 0}, {0, 0}, {0, 0});
    label.getComponent<RectTransform>()->stretch();
    // The image covers the whole button, yet unlike the Panel in the test above it does not keep
    // the press from its parent's control.
    label.addComponent<RawImage>();
  });
  world.frame([&](Input& in) { in.pointerDown(1, {640, 360}); });
  EXPECT_EQ(log, (std::vector<std::string>{"button+"}));
}

TEST(Joystick, DragWritesTheAxesInsideTheUnitCircle) {
  OnScreenJoystick* js = nullptr;
  Node* knob = nullptr;
  // On a 2560×1440 screen the canvas scale is 2: the 60-pixel range becomes 120 pixels.
  UiWorld world(
      [&](Node& c) {
        Node& area = uiChild(c, "joystick", {0, 1}, {200, -200}, {300, 300});
        js = &area.addComponent<OnScreenJoystick>();
        knob = &uiChild(area, "knob", {0.5f, 0.5f}, {0, 0}, {80, 80});
        js->knob = knob;
      },
      2560, 1440);
  world.frame();
  // At scale 2 the area spans x 400 to 1000 and y 440 to 1040, so c is (700, 740).
  const Vec2 c = js->node().getComponent<RectTransform>()->rect().center();
  struct Case {
    Vec2 offset;  // screen pixels from the centre
    float h, v;
  };
  // Offsets are divided by 120, and v flips sign because screen y runs down: (0, 60) gives -0.5.
  // (300, -400) is 500 long, so it is cut to its direction, (0.6, 0.8). The last two positions lie
  // outside the area, so a drag has to go on there too.
  const Case cases[] = {
      {{0, 0}, 0, 0},
      {{120, 0}, 1, 0},
      {{-60, 0}, -0.5f, 0},
      {{0, -120}, 0, 1},
      {{0, 60}, 0, -0.5f},
      {{480, 0}, 1, 0},           // beyond the range: clamped
      {{300, -400}, 0.6f, 0.8f},  // outside the circle: the direction at full length
  };
  world.frame([&](Input& in) { in.pointerDown(1, c); });
  ASSERT_TRUE(js->dragging());
  for (const auto& k : cases) {
    world.frame([&](Input& in) { in.pointerMove(1, c + k.offset); });
    EXPECT_NEAR(world.input.getAxis("Horizontal"), k.h, 1e-4f) << k.offset.x << "," << k.offset.y;
    EXPECT_NEAR(world.input.getAxis("Vertical"), k.v, 1e-4f) << k.offset.x << "," << k.offset.y;
  }
  // The knob follows in reference pixels (y down on screen).
  EXPECT_NEAR(knob->getComponent<RectTransform>()->anchoredPosition.x, 0.6f * 60, 1e-3f);
  // The last case leaves the stick at (0.6, 0.8); up is negative y here, so the knob sits at (36,
  // -48).
  EXPECT_NEAR(knob->getComponent<RectTransform>()->anchoredPosition.y, -0.8f * 60, 1e-3f);
  // A second finger does not take the joystick over.
  world.frame([&](Input& in) { in.pointerDown(2, c); });
  EXPECT_EQ(js->pointer(), 1);
  world.frame([&](Input& in) { in.pointerUp(1, c); });
  EXPECT_EQ(world.input.getAxis("Horizontal"), 0);
  EXPECT_EQ(world.input.getAxis("Vertical"), 0);
  EXPECT_EQ(knob->getComponent<RectTransform>()->anchoredPosition, (Vec2{0, 0}));
}

TEST(Joystick, HidingItCentresTheAxes) {
  OnScreenJoystick* js = nullptr;
  UiWorld world([&](Node& c) {
    js = &uiChild(c, "joystick", {0.5f, 0.5f}, {0, 0}, {300, 300}).addComponent<OnScreenJoystick>();
  });
  world.frame();
  // At scale 1 the range is 60 screen pixels. The press alone gives full deflection, because the
  // offset is taken from the area's centre and not from the point first touched.
  world.frame([&](Input& in) { in.pointerDown(1, {640 + 60, 360}); });
  EXPECT_NEAR(world.input.getAxis("Horizontal"), 1, 1e-4f);
  // The axes are read without another frame, so hiding has to reset them at once.
  js->node().setActive(false);
  EXPECT_EQ(world.input.getAxis("Horizontal"), 0);
  EXPECT_FALSE(js->dragging());
}

}  // namespace
}  // namespace platform
