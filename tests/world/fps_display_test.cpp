// The frame-time counter: its smoothing, its text and its label on screens of any height.

#include <gtest/gtest.h>

#include "platform/core/scene.h"
#include "platform_ui/ui_fixture.h"
#include "world/fps_display.h"

namespace world {
namespace {

TEST(FPSDisplay, SteadyFrameTimeSettlesOnItsText) {
  struct Case {
    double frame;
    const char* text;
  };
  const Case cases[] = {{0.020, "20.0 ms (50 fps)"}, {1.0 / 60, "16.7 ms (60 fps)"}, {0.1, "100.0 ms (10 fps)"}};
  for (const auto& c : cases) {
    FPSDisplay* fps = nullptr;
    platform::testing::UiWorld w(
        [&](platform::Node& canvas) { fps = &canvas.addChild("fps").addComponent<FPSDisplay>(); });
    // Each frame closes a tenth of the gap: after 200 frames it is within 1e-9 of it.
    for (int i = 0; i < 200; ++i) {
      w.script = nullptr;
      w.engine.frame(c.frame);
    }
    EXPECT_NEAR(fps->deltaTime, c.frame, 1e-6);
    EXPECT_EQ(fps->text(), c.text);
  }
}

TEST(FPSDisplay, SmoothingMovesATenthOfTheWayEachFrame) {
  FPSDisplay* fps = nullptr;
  platform::testing::UiWorld w(
      [&](platform::Node& canvas) { fps = &canvas.addChild("fps").addComponent<FPSDisplay>(); });
  w.engine.frame(0.05);
  EXPECT_NEAR(fps->deltaTime, 0.005, 1e-7);
  w.engine.frame(0.05);
  EXPECT_NEAR(fps->deltaTime, 0.005 + 0.045 * 0.1, 1e-7);
  // The game's clock, scaled: in slow motion at half speed a 50 ms frame counts 25 ms, and a
  // paused game's frames count nothing.
  w.engine.time().setTimeScale(0.5f);
  const float before = fps->deltaTime;
  w.engine.frame(0.05);
  EXPECT_NEAR(fps->deltaTime, before + (0.025 - before) * 0.1, 1e-7);
  w.engine.time().setTimeScale(0);
  const float paused = fps->deltaTime;
  w.engine.frame(0.05);
  EXPECT_NEAR(fps->deltaTime, paused * 0.9, 1e-7);
  EXPECT_NE(fps->text(), "");
}

TEST(FPSDisplay, LabelRectAndStyleFollowTheScreenHeight) {
  struct Case {
    int w, h;
    float rectHeight;
    int fontSize;
  };
  const Case cases[] = {{1920, 1080, 21, 216}, {1280, 720, 14, 144}, {800, 49, 0, 9}, {640, 480, 9, 96}};
  for (const auto& c : cases) {
    platform::Rect r = FPSDisplay::labelRect(c.w, c.h);
    EXPECT_EQ(r, (platform::Rect{0, 0, float(c.w), c.rectHeight})) << c.h;
    platform::GuiStyle s = FPSDisplay::labelStyle(c.h);
    EXPECT_EQ(s.fontSize, c.fontSize) << c.h;
    EXPECT_EQ(s.alignment, platform::TextAnchor::UpperLeft);
    EXPECT_EQ(s.textColor, (platform::Color{0, 0, 0.5f, 1}));
  }
}

TEST(FPSDisplay, DrawsItsTextAtTheTopLeftThroughTheGui) {
  platform::testing::UiWorld w([&](platform::Node& canvas) { canvas.addChild("fps").addComponent<FPSDisplay>(); }, 1920,
                               1080);
  w.engine.frame(0.02);
  EXPECT_EQ(w.gui.labelCount(), 1);
  float minX = 1e9f, minY = 1e9f, maxY = -1e9f;
  for (auto& b : w.ui.own().batches())
    if (b.order == platform::Gui::kOrder)
      for (auto& v : b.vertices) minX = std::min(minX, v.x), minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
  EXPECT_LT(minX, 40);
  EXPECT_LT(minY, 80);
  // 216-pixel digits: far taller than the 21-pixel rect (the label overflows it).
  EXPECT_GT(maxY - minY, 120);
}

}  // namespace
}  // namespace world
