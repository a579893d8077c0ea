// Shaping facts per script: faces are found, Arabic joins and runs right to left, Chinese
// and Turkish characters have glyphs, mixed-direction lines keep each run's order.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/text/font_system.h"

namespace platform {
namespace {

class Shaping : public ::testing::Test {
 protected:
  static FontSystem& fonts() {
    static FontSystem f;
    return f;
  }
  static std::shared_ptr<const TextLayout> lay(const std::string& s, float px = 32) {
    TextStyle st;
    st.pixelSize = px;
    return fonts().layout(s, st);
  }
};

TEST_F(Shaping, FindsTheLatinAndChineseFaces) {
  ASSERT_TRUE(fonts().ok());
  ASSERT_GE(fonts().faceCount(), 2);
  EXPECT_EQ(fonts().faceInfo(0).family, "DejaVu Sans");
  // Every script of the nine languages has a face.
  for (uint32_t cp : {uint32_t('A'), 0x130u, 0x11Fu, 0x416u, 0x645u, 0x4F60u, 0x597Du, 0xE7u, 0xDFu})
    EXPECT_TRUE(fonts().hasGlyph(fonts().faceFor(cp), cp)) << std::hex << cp;
  EXPECT_NE(fonts().faceFor(0x4F60), 0) << "Chinese falls back to the CJK face";
}

TEST_F(Shaping, ArabicJoinsIntoContextualForms) {
  const std::string word = "مرحبا";
  auto joined = lay(word);
  ASSERT_EQ(joined->missing, 0);
  ASSERT_EQ(joined->lines.size(), 1u);
  EXPECT_TRUE(joined->lines[0].rtl);
  // Each letter shaped alone gives its isolated form; in the word, letters take initial,
  // medial and final forms: other glyphs.
  std::vector<uint32_t> isolated, inWord;
  for (size_t i = 0; i < word.size(); i += 2) isolated.push_back(lay(word.substr(i, 2))->glyphs.at(0).glyph);
  // Word glyphs in logical order (by cluster).
  auto glyphs = joined->glyphs;
  std::sort(glyphs.begin(), glyphs.end(), [](auto& a, auto& b) { return a.cluster < b.cluster; });
  for (auto& g : glyphs) inWord.push_back(g.glyph);
  ASSERT_EQ(inWord.size(), isolated.size());
  int differing = 0;
  for (size_t i = 0; i < inWord.size(); ++i) differing += inWord[i] != isolated[i];
  // م ر ح ب ا: م initial, ر final, ح initial, ب medial, ا final: all five join.
  EXPECT_EQ(differing, 5);
}

TEST_F(Shaping, ArabicRunsRightToLeft) {
  auto l = lay("مرحبا");
  // The first letter in reading order is the rightmost one on screen.
  const LaidGlyph* first = nullptr;
  const LaidGlyph* last = nullptr;
  for (auto& g : l->glyphs) {
    if (!first || g.cluster < first->cluster) first = &g;
    if (!last || g.cluster > last->cluster) last = &g;
  }
  ASSERT_TRUE(first && last && first != last);
  EXPECT_GT(first->penX, last->penX);
  for (size_t i = 1; i < l->glyphs.size(); ++i)
    EXPECT_LT(l->glyphs[i].cluster, l->glyphs[i - 1].cluster) << "visual order is reverse logical order";
}

TEST_F(Shaping, MixedDirectionLineKeepsNumbersLeftToRight) {
  // An Arabic sentence with a number: the paragraph is right to left, the digits inside it
  // read left to right.
  const std::string s = "المستوى 12";
  auto l = lay(s);
  ASSERT_EQ(l->missing, 0);
  EXPECT_TRUE(l->lines[0].rtl);
  const size_t one = s.find('1'), two = s.find('2');
  const LaidGlyph *g1 = nullptr, *g2 = nullptr, *alef = nullptr;
  for (auto& g : l->glyphs) {
    if (g.cluster == one) g1 = &g;
    if (g.cluster == two) g2 = &g;
    if (g.cluster == 0) alef = &g;
  }
  ASSERT_TRUE(g1 && g2 && alef);
  EXPECT_LT(g1->penX, g2->penX);
  EXPECT_LT(g2->penX, alef->penX) << "the number comes after (left of) the word";
}

TEST_F(Shaping, EveryLanguageShapesWithoutMissingGlyphs) {
  struct Case {
    const char* language;
    const char* text;
  };
  const Case cases[] = {
      {"Turkish", "İğüşöç Ayarlar"},    {"English", "Settings"},         {"French", "Paramètres ça"},
      {"German", "Einstellungen ßäöü"}, {"Arabic", "الإعدادات"},         {"Spanish", "Configuración ñ"},
      {"Chinese", "你好 设置"},         {"Portuguese", "Configurações"}, {"Russian", "Настройки Ёж"},
  };
  for (const auto& c : cases) {
    auto l = lay(c.text);
    EXPECT_EQ(l->missing, 0) << c.language;
    EXPECT_GT(l->width, 0) << c.language;
    for (auto& g : l->glyphs) EXPECT_NE(g.glyph, 0u) << c.language;
  }
}

TEST_F(Shaping, ChineseUsesTheCjkFaceAndLatinStaysInTheFirst) {
  const std::string s = "你好 ok";
  auto l = lay(s);
  ASSERT_EQ(l->missing, 0);
  for (auto& g : l->glyphs) {
    if (g.cluster < s.find(' ')) {
      EXPECT_NE(g.face, 0);
    }
    if (g.cluster > s.find(' ')) {
      EXPECT_EQ(g.face, 0);
    }
  }
}

TEST_F(Shaping, TurkishDottedCapitalIsOneGlyphDistinctFromI) {
  auto dotted = lay("İ"), plain = lay("I");
  ASSERT_EQ(dotted->glyphs.size(), 1u);
  EXPECT_NE(dotted->glyphs[0].glyph, plain->glyphs[0].glyph);
  // The dot makes it taller than the plain capital.
  EXPECT_LT(dotted->glyphs[0].y0, plain->glyphs[0].y0);
}

TEST_F(Shaping, MalformedUtf8IsReplacedNotCrashed) {
  auto l = lay(std::string("a\xff\xc3") + "b");
  ASSERT_EQ(l->lines.size(), 1u);
  EXPECT_GE(l->glyphs.size(), 3u);
}

}  // namespace
}  // namespace platform
