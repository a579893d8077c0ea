// Immediate-mode labels and UI texts as the drawing sees them.

#include <gtest/gtest.h>

#include "platform/core/component.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/ui_text.h"
#include "ui_fixture.h"

namespace platform {
namespace {

using testing::uiChild;
using testing::UiWorld;

// A label lasts for one frame, so it is issued again in each onGUI call from the current rect,
// text and style. A test changes a field and runs a frame to see the effect.
struct LabelWriter : Behaviour {
  const char* typeName() const override { return "LabelWriter"; }
  Rect rect{10, 20, 300, 40};
  GuiStyle style;
  std::string text = "Label";
  void onGUI() override { gui().label(rect, text, style); }
};

// Union of the vertices of the GUI batches (gui) or of the canvas batches (!gui).
Vec4 extent(const DrawList& list, bool gui) {
  // x and y hold the minimum, z and w the maximum. The start values are inside out, so when no
  // batch matches, x stays 1e9 and is greater than z; the tests use this to tell whether anything
  // was drawn.
  Vec4 e{1e9f, 1e9f, -1e9f, -1e9f};
  for (auto& b : list.batches())
    if ((b.order == Gui::kOrder) == gui)
      for (auto& v : b.vertices) e = {std::min(e.x, v.x), std::min(e.y, v.y), std::max(e.z, v.x), std::max(e.w, v.y)};
  return e;
}

TEST(Gui, LabelsOfAFrameAreDrawnOnTopInTheirRectAndForgottenNextFrame) {
  LabelWriter* w = nullptr;
  UiWorld world([&](Node& c) {
    c.addComponent<Panel>();  // a full-screen canvas panel underneath
    w = &c.addChild("writer").addComponent<LabelWriter>();
  });
  w->style.fontSize = 24;
  w->style.textColor = {0, 0, 0.5f, 1};
  world.frame();
  const DrawList& list = world.ui.own();
  // Stays -1 when there is no canvas batch, so the assertion after the loop shows that the panel
  // was drawn as well.
  int maxCanvasOrder = -1;
  for (auto& b : list.batches())
    if (b.order != Gui::kOrder) maxCanvasOrder = std::max(maxCanvasOrder, b.order);
  ASSERT_GE(maxCanvasOrder, 0);
  Vec4 e = extent(list, true);
  EXPECT_GE(e.x, 10);
  EXPECT_GE(e.y, 20);
  EXPECT_LE(e.z, 310);
  // One line of 24-pixel text at the top of the rect has to end by 51.2, before the rect's bottom
  // at 60.
  EXPECT_LE(e.w, 20 + 24 * 1.3f);
  EXPECT_EQ(world.gui.labelCount(), 1);
  for (auto& b : list.batches())
    if (b.order == Gui::kOrder) {
      EXPECT_EQ(b.vertices[0].rgba, packColor(w->style.textColor));
    }

  // Alignment moves the text within the rect.
  w->style.alignment = TextAnchor::UpperRight;
  world.frame();
  Vec4 right = extent(world.ui.own(), true);
  EXPECT_NEAR(right.z, 310, 3);
  // The left edge has to move too; text that merely grew to reach 310 would not pass.
  EXPECT_GT(right.x, e.x + 100);

  w->setEnabled(false);
  world.frame();
  EXPECT_EQ(world.gui.labelCount(), 0);
  EXPECT_EQ(extent(world.ui.own(), true).x, 1e9f);
}

TEST(UIText, UnchangedTextIsNotLaidOutAgainAndChangesAre) {
  UIText* t = nullptr;
  UiWorld world([&](Node& c) {
    Node& n = uiChild(c, "timer", {0, 0}, {0, 0}, {400, 60});
    n.getComponent<RectTransform>()->pivot = {0, 0};
    t = &n.addComponent<UIText>();
    t->fontSize = 30;
    t->color = Color::white();
  });
  for (int i = 0; i < 5; ++i) {
    t->text = std::string("00:12:") + "34";  // a fresh string with the same content
    world.frame();
  }
  // Five frames, each with a newly built string, make one layout, so the text is compared by
  // content.
  EXPECT_EQ(t->layoutsMade(), 1);
  t->text = "00:12:35";
  world.frame();
  EXPECT_EQ(t->layoutsMade(), 2);
  // A window resize re-lays out at the new scale.
  world.engine.screen().width = 2560;
  world.engine.screen().height = 1440;
  world.frame();
  EXPECT_EQ(t->layoutsMade(), 3);
  ASSERT_NE(t->lastLayout(), nullptr);
  Vec4 e = extent(world.ui.own(), false);
  ASSERT_LT(e.x, e.z) << "drawn";
  EXPECT_GE(e.x, 0);
  // The canvas scale is now 2, so the 400×60 rect covers 800×120 screen pixels, which gives the
  // upper bounds here and below.
  EXPECT_LE(e.z, 800);
  EXPECT_GT(e.w, 30) << "glyphs at twice the size";
  EXPECT_LE(e.w, 120);
}

TEST(UIText, CentredTextSitsInTheMiddleOfItsRect) {
  UIText* t = nullptr;
  UiWorld world([&](Node& c) {
    Node& n = uiChild(c, "title", {0.5f, 0.5f}, {0, 0}, {600, 200});
    t = &n.addComponent<UIText>();
    t->fontSize = 40;
    t->alignment = TextAnchor::MiddleCenter;
    t->text = "Настройки";
  });
  world.frame();
  Vec4 e = extent(world.ui.own(), false);
  EXPECT_NEAR((e.x + e.z) / 2, 640, 4);
  // The vertices bound the glyphs and not the line box, so the vertical middle gets a wider
  // tolerance than the horizontal one.
  EXPECT_NEAR((e.y + e.w) / 2, 360, 12);
}

// An outlined text draws a ring of copies in the outline colour, beneath the text and at most
// 1/16 of the font size out from it; without an outline only the text is drawn.
TEST(UIText, AnOutlineRingsTheTextBeneathIt) {
  UIText* t = nullptr;
  UiWorld world([&](Node& c) {
    Node& n = uiChild(c, "count", {0.5f, 0.5f}, {0, 0}, {300, 100});
    t = &n.addComponent<UIText>();
    t->fontSize = 48;
    t->color = Color::white();
    t->text = "x3";
  });
  auto colours = [&](Vec4& ext) {
    std::vector<uint32_t> seen;  // the colour of every glyph quad, in drawing order
    ext = {1e9f, 1e9f, -1e9f, -1e9f};
    for (auto& b : world.ui.own().batches())
      for (size_t k = 0; k + 3 < b.vertices.size(); k += 4) {
        seen.push_back(b.vertices[k].rgba);
        for (size_t v = k; v < k + 4; ++v)
          ext = {std::min(ext.x, b.vertices[v].x), std::min(ext.y, b.vertices[v].y), std::max(ext.z, b.vertices[v].x),
                 std::max(ext.w, b.vertices[v].y)};
      }
    return seen;
  };
  world.frame();
  Vec4 plain;
  const auto alone = colours(plain);
  ASSERT_FALSE(alone.empty());
  for (uint32_t c : alone) EXPECT_EQ(c, packColor(Color::white()));

  t->outline = {0, 0, 0, 0.8f};
  world.frame();
  Vec4 ringed;
  const auto withRing = colours(ringed);
  ASSERT_EQ(withRing.size(), alone.size() * 9);
  const size_t ring = alone.size() * 8;
  for (size_t k = 0; k < withRing.size(); ++k)
    EXPECT_EQ(withRing[k], packColor(k < ring ? Color(0, 0, 0, 0.8f) : Color::white())) << k;
  const float width = 48.0f / 16;  // pixels at this 1280 x 720 screen
  EXPECT_NEAR(plain.x - ringed.x, width, 0.01f);
  EXPECT_NEAR(ringed.z - plain.z, width, 0.01f);
  EXPECT_NEAR(plain.y - ringed.y, width, 0.01f);
}

}  // namespace
}  // namespace platform
