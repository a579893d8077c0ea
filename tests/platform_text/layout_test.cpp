// Layout: where blocks and lines sit for each anchor, line breaks, wrapping, caching and
// the glyph atlas.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/text/font_system.h"
#include "platform/text/text_emit.h"

namespace platform {
namespace {

FontSystem& fonts() {
  static FontSystem f;
  return f;
}

TEST(Layout, AnchorsPlaceTheBlockInTheBox) {
  const Vec2 box{400, 200};
  struct Case {
    TextAnchor anchor;
    float fx, fy;  // expected fraction of the free space left of / above the block
  };
  const Case cases[] = {
      {TextAnchor::UpperLeft, 0, 0},     {TextAnchor::UpperCenter, 0.5f, 0},     {TextAnchor::UpperRight, 1, 0},
      {TextAnchor::MiddleLeft, 0, 0.5f}, {TextAnchor::MiddleCenter, 0.5f, 0.5f}, {TextAnchor::MiddleRight, 1, 0.5f},
      {TextAnchor::LowerLeft, 0, 1},     {TextAnchor::LowerCenter, 0.5f, 1},     {TextAnchor::LowerRight, 1, 1},
  };
  for (const auto& c : cases) {
    auto l = fonts().layout("Hello", TextStyle::anchored(24, c.anchor, box));
    ASSERT_GT(l->width, 20);
    EXPECT_NEAR(l->left, c.fx * (box.x - l->width), 0.01f) << int(c.anchor);
    EXPECT_NEAR(l->top, c.fy * (box.y - l->height), 0.01f) << int(c.anchor);
    // Ink stays inside the box.
    Vec4 ink = l->inkBounds();
    EXPECT_GE(ink.x, -1);
    EXPECT_LE(ink.z, box.x + 1);
    EXPECT_GE(ink.y, -1);
    EXPECT_LE(ink.w, box.y + 1);
  }
}

TEST(Layout, ZeroBoxAnchorsAroundTheOrigin) {
  auto l = fonts().layout("Centre", TextStyle::anchored(20, TextAnchor::MiddleCenter));
  EXPECT_NEAR(l->left, -l->width / 2, 0.01f);
  EXPECT_NEAR(l->top, -l->height / 2, 0.01f);
}

TEST(Layout, LinesBreakAtNewlinesAndAlignWithinTheBlock) {
  TextStyle s = TextStyle::anchored(20, TextAnchor::UpperLeft);
  for (HAlign a : {HAlign::Left, HAlign::Center, HAlign::Right}) {
    s.alignment = a;
    auto l = fonts().layout("a\nwide line\nmid", s);
    ASSERT_EQ(l->lines.size(), 3u);
    EXPECT_NEAR(l->height, 3 * l->lineHeight, 0.01f);
    const float w = l->width;
    for (auto& line : l->lines) {
      const float expected = a == HAlign::Left ? 0 : (a == HAlign::Center ? (w - line.width) / 2 : w - line.width);
      EXPECT_NEAR(line.x, expected, 0.01f);
    }
    EXPECT_NEAR(l->lines[1].baseline - l->lines[0].baseline, l->lineHeight, 0.01f);
  }
}

TEST(Layout, WrapsAtSpacesToFitTheBox) {
  TextStyle s = TextStyle::anchored(20, TextAnchor::UpperLeft, {120, 0});
  s.wrap = true;
  const std::string text = "one two three four five six";
  auto l = fonts().layout(text, s);
  ASSERT_GT(l->lines.size(), 1u);
  for (auto& line : l->lines) {
    EXPECT_LE(line.width, 120.5f);
    EXPECT_NE(text[line.begin], ' ') << "lines start at a word";
  }
  // Chinese has no spaces: it breaks between characters.
  auto c = fonts().layout("你好你好你好你好你好你好", s);
  EXPECT_GT(c->lines.size(), 1u);
  for (auto& line : c->lines) EXPECT_LE(line.width, 120.5f);
}

TEST(Layout, WrappedArabicKeepsReadingOrderAcrossLines) {
  // Four words: the first line holds the first words, each line reads right to left.
  const std::string text = "مرحبا بك في اللعبة";
  TextStyle s = TextStyle::anchored(24, TextAnchor::UpperRight, {130, 0});
  s.wrap = true;
  auto l = fonts().layout(text, s);
  ASSERT_GE(l->lines.size(), 2u);
  EXPECT_EQ(l->missing, 0);
  EXPECT_EQ(l->lines[0].begin, 0u);
  for (size_t i = 1; i < l->lines.size(); ++i) EXPECT_GT(l->lines[i].begin, l->lines[i - 1].begin);
  for (auto& line : l->lines) {
    EXPECT_TRUE(line.rtl);
    EXPECT_NEAR(line.x + line.width, 130, 0.01f) << "right-aligned in the box";
  }
  // On the first line, the glyph of the text's first letter is the rightmost.
  const LaidGlyph* first = nullptr;
  float rightmost = -1e9f;
  for (auto& g : l->glyphs)
    if (g.line == 0) {
      if (g.cluster == 0) first = &g;
      rightmost = std::max(rightmost, g.penX);
    }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->penX, rightmost);
}

TEST(Layout, CacheReturnsTheSameLayoutForTheSameTextAndStyle) {
  TextStyle s;
  s.pixelSize = 18;
  auto a = fonts().layout("cached", s);
  auto b = fonts().layout("cached", s);
  EXPECT_EQ(a.get(), b.get());
  s.pixelSize = 19;
  EXPECT_NE(fonts().layout("cached", s).get(), a.get());
}

TEST(Layout, BadStyleValuesAreClampedNotCrashed) {
  TextStyle s;
  s.pixelSize = std::nanf("");
  s.lineSpacing = -3;
  s.box = {-5, std::numeric_limits<float>::infinity()};
  auto l = fonts().layout("x", s);
  EXPECT_TRUE(std::isfinite(l->width));
  EXPECT_GT(l->lineHeight, 0);
}

TEST(Atlas, OpensPagesWhenFullAndStartsOverAfterTheBudget) {
  GlyphAtlas atlas(128, 2);
  std::vector<uint8_t> px(60 * 60, 200);
  // 4 glyphs of 60 px fit a 128 page (2 × 2 with padding), the 5th opens page 2.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(atlas.add(px.data(), 60, 60, 60).page, 0);
  EXPECT_EQ(atlas.add(px.data(), 60, 60, 60).page, 1);
  const uint64_t gen = atlas.generation();
  const Image* page0 = &atlas.page(0);
  for (int i = 0; i < 3; ++i) atlas.add(px.data(), 60, 60, 60);
  EXPECT_EQ(atlas.generation(), gen);
  // Budget spent: starts over on a cleared page.
  AtlasSlot s = atlas.add(px.data(), 60, 60, 60);
  EXPECT_EQ(atlas.generation(), gen + 1);
  EXPECT_EQ(s.page, 0);
  EXPECT_EQ(atlas.pageCount(), 1);
  EXPECT_EQ(atlas.page(0).pixels[size_t(127 * 128 + 127)], 0);
  (void)page0;
  // Too large for a page: refused.
  std::vector<uint8_t> big(200 * 200, 1);
  EXPECT_EQ(atlas.add(big.data(), 200, 200, 200).page, -1);
}

TEST(Emit, ScreenQuadsMatchTheLayoutAndWorldQuadsFlipY) {
  auto l = fonts().layout("Ab", TextStyle::anchored(30, TextAnchor::UpperLeft));
  DrawList list;
  TextPlacement at;
  at.originX = 100;
  at.originY = 50;
  ASSERT_EQ(emitText(list, *l, fonts().atlas(), at), 2);
  const DrawBatch& b = list.batches().at(0);
  EXPECT_FALSE(b.world);
  EXPECT_EQ(b.texture->channels, 1);
  EXPECT_NEAR(b.vertices[0].x, 100 + l->glyphs[0].x0, 1e-3f);
  EXPECT_NEAR(b.vertices[0].y, 50 + l->glyphs[0].y0, 1e-3f);
  // The texture coordinates pick the glyph's pixels: some coverage inside.
  const auto& v0 = b.vertices[0];
  const auto& v2 = b.vertices[2];
  int sum = 0;
  for (int y = int(v0.v * b.texture->height); y < int(v2.v * b.texture->height); ++y)
    for (int x = int(v0.u * b.texture->width); x < int(v2.u * b.texture->width); ++x)
      sum += b.texture->pixels[size_t(y * b.texture->width + x)];
  EXPECT_GT(sum, 0);

  DrawList world;
  at.world = true;
  at.scale = 0.5f;
  emitText(world, *l, fonts().atlas(), at);
  const DrawBatch& w = world.batches().at(0);
  EXPECT_TRUE(w.world);
  EXPECT_NEAR(w.vertices[0].y, -l->glyphs[0].y0 * 0.5f, 1e-3f);
  EXPECT_GT(w.vertices[0].y, w.vertices[2].y) << "top above bottom in local units";
}

TEST(Emit, ATextWhoseGlyphsSpanAtlasPagesKeepsEveryQuad) {
  // Two pages of 128 px: the second opens once the first is full.
  GlyphAtlas atlas(128, 4);
  std::vector<uint8_t> block(100 * 100, 255);
  const AtlasSlot first = atlas.add(block.data(), 100, 100, 100);
  const AtlasSlot second = atlas.add(block.data(), 100, 100, 100);
  ASSERT_EQ(first.page, 0);
  ASSERT_EQ(second.page, 1);
  // Glyphs on page 0, then 1, then 0 again: the batch of page 1 is added between two quads
  // of page 0's batch.
  TextLayout l;
  l.atlasGeneration = atlas.generation();
  for (const AtlasSlot& slot : {first, second, first, first}) {
    LaidGlyph g;
    g.slot = slot;
    g.x1 = g.y1 = 10;
    l.glyphs.push_back(g);
  }
  DrawList list;
  list.add();  // another text's batch before this one
  ASSERT_EQ(emitText(list, l, atlas, TextPlacement{}), 4);
  ASSERT_EQ(list.batches().size(), 3u);
  EXPECT_EQ(list.batches()[1].texture, &atlas.page(0));
  EXPECT_EQ(list.batches()[1].vertices.size(), 12u) << "three quads on page 0";
  EXPECT_EQ(list.batches()[2].vertices.size(), 4u);
}

}  // namespace
}  // namespace platform
