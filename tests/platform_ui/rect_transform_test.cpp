// Rect layout: anchors, pivots and sizes in reference pixels, scaled with the screen.

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "ui_fixture.h"

namespace platform {
namespace {

TEST(Canvas, ScaleBlendsWidthAndHeightRatiosLogarithmically) {
  struct Case {
    int w, h;
    float match, expected;
  };
  const Case cases[] = {
      {1280, 720, 0.5f, 1.0f},         // the reference itself
      {2560, 1440, 0.5f, 2.0f},        // same aspect, twice the size
      {1920, 1080, 0.0f, 1.5f},        // width only
      {1280, 1440, 1.0f, 2.0f},        // height only
      {2560, 720, 0.5f, 1.41421356f},  // ratios 2 and 1: geometric mean
      {640, 1440, 0.5f, 1.0f},         // 0.5 and 2
  };
  for (const auto& c : cases) {
    Engine e;
    Canvas* canvas = nullptr;
    e.scenes().registerScene(0, "c", [&](Scene& s) { canvas = &s.createRoot("C").addComponent<Canvas>(); });
    e.scenes().loadSceneNow(0);
    canvas->matchWidthOrHeight = c.match;
    Screen screen{c.w, c.h, 96};
    EXPECT_NEAR(canvas->scaleFactor(screen), c.expected, 1e-4f) << c.w << "x" << c.h;
  }
}

TEST(RectTransform, AnchorsPivotAndSizeGiveThePixelRect) {
  const Rect parent{0, 0, 1000, 500};
  struct Case {
    const char* what;
    Vec2 aMin, aMax, pivot, pos, size;
    float scale;
    Rect expected;
  };
  const Case cases[] = {
      {"centred box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, 1, {450, 225, 100, 50}},
      {"top left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, 1, {10, 20, 100, 50}},
      {"bottom right, pivot there", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, 1, {890, 440, 100, 50}},
      {"stretched with inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, 1, {10, 10, 980, 480}},
      {"scaled 2x", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, 2, {20, 40, 200, 100}},
      {"top strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 40}, 1, {0, 0, 1000, 40}},
  };
  Engine e;
  RectTransform* rt = nullptr;
  e.scenes().registerScene(0, "r", [&](Scene& s) { rt = &s.createRoot("R").addComponent<RectTransform>(); });
  e.scenes().loadSceneNow(0);
  for (const auto& c : cases) {
    rt->anchorMin = c.aMin;
    rt->anchorMax = c.aMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.pos;
    rt->sizeDelta = c.size;
    EXPECT_EQ(rt->computeRect(parent, c.scale), c.expected) << c.what;
  }
  // The node's x scale shrinks the rect about the pivot (a bar's fill from the left).
  rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
  rt->anchoredPosition = {0, 0};
  rt->sizeDelta = {200, 20};
  rt->node().setLocalScale({0.25f, 1, 1});
  EXPECT_EQ(rt->computeRect(parent, 1), (Rect{0, 0, 50, 20}));
}

TEST(RectTransform, ChildrenFollowTheWindowSize) {
  // A button anchored to the bottom right stays in that corner at every window size.
  Node* button = nullptr;
  for (auto [w, h] : {std::pair{1280, 720}, {1920, 1080}, {800, 600}}) {
    testing::UiWorld world([&](Node& c) { button = &testing::uiChild(c, "B", {1, 1}, {-20, -20}, {160, 80}); }, w, h);
    world.frame();
    const Rect r = button->getComponent<RectTransform>()->rect();
    const float s = world.canvas->getComponent<Canvas>()->scaleFactor(world.engine.screen());
    EXPECT_NEAR(r.xMax(), float(w) - 20 * s, 1e-3f);
    EXPECT_NEAR(r.yMax(), float(h) - 20 * s, 1e-3f);
    EXPECT_NEAR(r.width, 160 * s, 1e-3f);
  }
}

}  // namespace
}  // namespace platform
