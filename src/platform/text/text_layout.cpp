#include "platform/text/text_layout.h"

#include <fribidi.h>

#include <algorithm>
#include <cmath>

#include "platform/text/font_system.h"

namespace platform {

Vec4 TextLayout::inkBounds() const {
  bool any = false;
  Vec4 b;
  for (const auto& g : glyphs) {
    if (g.slot.page < 0) continue;
    if (!any) {
      b = {g.x0, g.y0, g.x1, g.y1};
      any = true;
    } else {
      b.x = std::min(b.x, g.x0);
      b.y = std::min(b.y, g.y0);
      b.z = std::max(b.z, g.x1);
      b.w = std::max(b.w, g.y1);
    }
  }
  return b;
}

namespace {

// UTF-8 to code points with the byte offset of each; malformed bytes become U+FFFD.
void decodeUtf8(std::string_view s, std::vector<uint32_t>& cps, std::vector<uint32_t>& offsets) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = uint8_t(s[i]);
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    auto cont = [&](size_t k) { return i + k < s.size() && (uint8_t(s[i + k]) & 0xC0) == 0x80; };
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 && cont(1)) {
      cp = (uint32_t(c & 0x1F) << 6) | (uint8_t(s[i + 1]) & 0x3F);
      len = 2;
      if (cp < 0x80) cp = 0xFFFD;
    } else if ((c & 0xF0) == 0xE0 && cont(1) && cont(2)) {
      cp = (uint32_t(c & 0x0F) << 12) | (uint32_t(uint8_t(s[i + 1]) & 0x3F) << 6) | (uint8_t(s[i + 2]) & 0x3F);
      len = 3;
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    } else if ((c & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
      cp = (uint32_t(c & 0x07) << 18) | (uint32_t(uint8_t(s[i + 1]) & 0x3F) << 12) |
           (uint32_t(uint8_t(s[i + 2]) & 0x3F) << 6) | (uint8_t(s[i + 3]) & 0x3F);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    if (cp != '\r') {
      cps.push_back(cp);
      offsets.push_back(uint32_t(i));
    }
    i += len;
  }
}

bool isCjk(uint32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
         (cp >= 0x20000 && cp <= 0x2FFFF);
}
bool isSpace(uint32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000 || cp == 0xA0; }

// One paragraph (a line of the source between '\n's) with its bidi levels.
struct Paragraph {
  std::vector<uint32_t> cps;
  std::vector<uint32_t> offsets;  // byte offsets in the source
  std::vector<FriBidiLevel> levels;
  bool rtl = false;
};

void resolveBidi(Paragraph& p) {
  const auto n = FriBidiStrIndex(p.cps.size());
  p.levels.assign(p.cps.size(), 0);
  if (n == 0) return;
  std::vector<FriBidiCharType> types(p.cps.size());
  std::vector<FriBidiBracketType> brackets(p.cps.size());
  const auto* chars = reinterpret_cast<const FriBidiChar*>(p.cps.data());
  fribidi_get_bidi_types(chars, n, types.data());
  fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
  FriBidiParType base = FRIBIDI_PAR_ON;  // direction from the first strong character
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, p.levels.data()) == 0) {
    std::fill(p.levels.begin(), p.levels.end(), FriBidiLevel(0));
    base = FRIBIDI_PAR_LTR;
  }
  p.rtl = FRIBIDI_IS_RTL(base);
}

struct Run {
  size_t begin, end;  // code point range in the paragraph
  int face;
  uint32_t script;
  FriBidiLevel level;
};

// Splits [begin, end) into runs of one bidi level, one script and one face. Common and
// inherited characters (spaces, digits, marks) stay with the run around them.
std::vector<Run> itemise(FontSystem& fonts, const Paragraph& p, size_t begin, size_t end) {
  std::vector<Run> runs;
  uint32_t script = 0;
  for (size_t i = begin; i < end && !script; ++i) script = FontSystem::scriptOf(p.cps[i]);
  for (size_t i = begin; i < end; ++i) {
    const uint32_t cp = p.cps[i];
    uint32_t s = FontSystem::scriptOf(cp);
    if (!s) s = script;
    const int preferred = runs.empty() ? -1 : runs.back().face;
    // Within a script the run's face is kept while it has the characters (so that
    // punctuation matches its words); a new script starts from the first face again.
    const int face = s == script && preferred >= 0 && fonts.hasGlyph(preferred, cp) ? preferred : fonts.faceFor(cp);
    if (!runs.empty() && runs.back().level == p.levels[i] && runs.back().script == s && runs.back().face == face) {
      runs.back().end = i + 1;
    } else {
      runs.push_back({i, i + 1, face, s, p.levels[i]});
    }
    script = s;
  }
  // Display order of the runs: from the highest level down to the lowest odd one,
  // reverse every stretch of runs at that level or above (rule L2 of the bidi algorithm).
  int hi = 0, loOdd = 1000;
  for (auto& r : runs) {
    hi = std::max(hi, int(r.level));
    if (r.level & 1) loOdd = std::min(loOdd, int(r.level));
  }
  for (int lvl = hi; lvl >= loOdd && lvl > 0; --lvl) {
    for (size_t i = 0; i < runs.size();) {
      if (int(runs[i].level) >= lvl) {
        size_t j = i;
        while (j < runs.size() && int(runs[j].level) >= lvl) ++j;
        std::reverse(runs.begin() + ptrdiff_t(i), runs.begin() + ptrdiff_t(j));
        i = j;
      } else {
        ++i;
      }
    }
  }
  return runs;
}

// Shapes code points [begin, end) of the paragraph as one display line; glyph pen
// positions start at 0.
float shapeLine(FontSystem& fonts, const Paragraph& p, size_t begin, size_t end, const TextStyle& style,
                std::vector<LaidGlyph>& out) {
  float pen = 0;
  for (const Run& r : itemise(fonts, p, begin, end)) {
    const bool rtl = r.level & 1;
    auto shaped = fonts.shape(r.face, p.cps, r.begin, r.end - r.begin, rtl, r.script, style.pixelSize, style.language);
    for (const auto& g : shaped) {
      LaidGlyph lg;
      lg.glyph = g.glyph;
      lg.face = r.face;
      lg.cluster = p.offsets[std::min<size_t>(g.cluster, p.offsets.size() - 1)];
      lg.penX = pen + g.offsetX;
      lg.baseline = -g.offsetY;  // relative; the line's baseline is added later
      lg.advance = g.advance;
      lg.rtl = rtl;
      out.push_back(lg);
      pen += g.advance;
    }
  }
  return pen;
}

// Where lines break when the paragraph must fit `maxWidth` pixels: greedy, at spaces and
// around CJK characters; a word wider than the line stays whole on its own line.
std::vector<std::pair<size_t, size_t>> breakLines(FontSystem& fonts, const Paragraph& p, const TextStyle& style,
                                                  float maxWidth) {
  std::vector<std::pair<size_t, size_t>> lines;
  const size_t n = p.cps.size();
  if (n == 0 || maxWidth <= 0) {
    lines.push_back({0, n});
    return lines;
  }
  // Advance of each code point, from shaping the whole paragraph once (a cluster's width
  // goes to its first code point).
  std::vector<float> adv(n, 0);
  for (const Run& r : itemise(fonts, p, 0, n)) {
    auto shaped =
        fonts.shape(r.face, p.cps, r.begin, r.end - r.begin, r.level & 1, r.script, style.pixelSize, style.language);
    for (const auto& g : shaped)
      if (g.cluster < n) adv[g.cluster] += g.advance;
  }
  size_t start = 0;
  while (start < n) {
    float w = 0;
    size_t lastBreak = start;  // a break before this index is allowed
    size_t i = start;
    for (; i < n; ++i) {
      const bool breakBefore = i > start && (isSpace(p.cps[i - 1]) || isCjk(p.cps[i]) || isCjk(p.cps[i - 1]));
      if (breakBefore && !isSpace(p.cps[i])) lastBreak = i;
      w += adv[i];
      if (w > maxWidth && !isSpace(p.cps[i]) && lastBreak > start) break;
    }
    const size_t stop = i >= n ? n : lastBreak;
    size_t trimmed = stop;
    while (trimmed > start && isSpace(p.cps[trimmed - 1])) --trimmed;
    lines.push_back({start, trimmed});
    start = stop;
  }
  return lines;
}

}  // namespace

std::shared_ptr<TextLayout> buildLayout(FontSystem& fonts, std::string_view utf8, const TextStyle& styleIn) {
  auto layout = std::make_shared<TextLayout>();
  TextStyle style = styleIn;
  style.pixelSize = std::isfinite(style.pixelSize) ? std::clamp(style.pixelSize, 1.0f, 1024.0f) : 16.0f;
  style.lineSpacing = std::isfinite(style.lineSpacing) ? std::clamp(style.lineSpacing, 0.1f, 10.0f) : 1.0f;
  if (!std::isfinite(style.box.x) || style.box.x < 0) style.box.x = 0;
  if (!std::isfinite(style.box.y) || style.box.y < 0) style.box.y = 0;
  layout->atlasGeneration = fonts.atlas().generation();

  std::vector<uint32_t> cps, offsets;
  decodeUtf8(utf8, cps, offsets);
  if (!fonts.ok()) {
    layout->missing = int(std::count_if(cps.begin(), cps.end(), [](uint32_t c) { return c != '\n'; }));
    return layout;
  }
  const FontSystem::Metrics m = fonts.metrics(0, style.pixelSize);
  layout->ascender = m.ascender;
  layout->lineHeight = m.lineHeight * style.lineSpacing;
  const int raster = std::clamp(int(std::lround(style.pixelSize)), 1, FontSystem::kMaxRasterSize);
  layout->bitmapScale = style.pixelSize / float(raster);

  // Paragraphs, then display lines.
  std::vector<Paragraph> paragraphs(1);
  for (size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] == '\n') {
      paragraphs.emplace_back();
      continue;
    }
    paragraphs.back().cps.push_back(cps[i]);
    paragraphs.back().offsets.push_back(offsets[i]);
  }
  const uint32_t textEnd = uint32_t(utf8.size());
  for (auto& p : paragraphs) {
    resolveBidi(p);
    auto ranges = breakLines(fonts, p, style, style.wrap ? style.box.x : 0);
    for (auto [b, e] : ranges) {
      LaidLine line;
      line.rtl = p.rtl;
      line.begin = b < p.offsets.size() ? p.offsets[b] : (p.offsets.empty() ? textEnd : p.offsets.back());
      line.end = e < p.offsets.size() ? p.offsets[e] : textEnd;
      const size_t first = layout->glyphs.size();
      line.width = shapeLine(fonts, p, b, e, style, layout->glyphs);
      const int index = int(layout->lines.size());
      for (size_t g = first; g < layout->glyphs.size(); ++g) layout->glyphs[g].line = index;
      layout->lines.push_back(line);
    }
  }

  // Block and line placement. Lines are aligned within the block; the block sits in the
  // box by the anchor (a zero-size box: around the origin).
  float blockW = 0;
  for (auto& l : layout->lines) blockW = std::max(blockW, l.width);
  const float blockH = float(layout->lines.size()) * layout->lineHeight;
  const float fx = horizontalFraction(style.anchor), fy = verticalFraction(style.anchor);
  const float fa = float(uint8_t(style.alignment)) * 0.5f;
  layout->left = fx * (style.box.x - blockW);
  layout->top = fy * (style.box.y - blockH);
  layout->width = blockW;
  layout->height = blockH;
  for (size_t i = 0; i < layout->lines.size(); ++i) {
    auto& l = layout->lines[i];
    l.x = layout->left + fa * (blockW - l.width);
    // The ascender sits in the top of the first line's height, the rest of the leading below.
    l.baseline = layout->top + float(i) * layout->lineHeight + m.ascender +
                 (layout->lineHeight - (m.ascender + m.descender)) * 0.5f;
  }
  for (auto& g : layout->glyphs) {
    const auto& l = layout->lines[size_t(g.line)];
    g.penX += l.x;
    g.baseline += l.baseline;
    if (g.glyph == 0) ++layout->missing;
    const GlyphBitmap& bm = fonts.glyphBitmap(g.face, g.glyph, raster);
    g.slot = bm.slot;
    if (bm.slot.page >= 0) {
      const float k = layout->bitmapScale;
      g.x0 = g.penX + float(bm.left) * k;
      g.y0 = g.baseline - float(bm.top) * k;
      g.x1 = g.x0 + float(bm.slot.w) * k;
      g.y1 = g.y0 + float(bm.slot.h) * k;
    }
  }
  return layout;
}

}  // namespace platform
