#pragma once
// Shaped and laid-out text: the glyphs of a string placed in pixels (origin at the top left
// of the layout box, y down), ready to be turned into quads. Made by FontSystem::layout:
// FriBidi orders each line's runs for display (right to left where the text is Arabic),
// HarfBuzz shapes each run with its script and direction (Arabic letters join), FreeType
// rasterises the glyphs into the shared atlas.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/text/glyph_atlas.h"
#include "platform/text/text_anchor.h"

namespace platform {

// How a string is laid out.
struct TextStyle {
  float pixelSize = 16;                       // em size in pixels, 1..1024 (clamped)
  TextAnchor anchor = TextAnchor::UpperLeft;  // where the block sits in the box
  HAlign alignment = HAlign::Left;            // where each line sits in the block
  // Layout box in pixels. A zero width (height) anchors the block around x = 0 (y = 0)
  // instead of inside a box, as a 3D text does around its origin.
  Vec2 box{0, 0};
  bool wrap = false;      // break lines at spaces (and between CJK) to fit box.x
  float lineSpacing = 1;  // multiple of the font's line height, 0.1..10 (clamped)
  std::string language;   // BCP 47 hint for shaping ("tr", "ar", "zh-Hans"); may be empty

  // Style whose lines follow the anchor's horizontal part (UI texts, labels).
  static TextStyle anchored(float pixelSize, TextAnchor anchor, Vec2 box = {0, 0}) {
    TextStyle s;
    s.pixelSize = pixelSize;
    s.anchor = anchor;
    s.alignment = horizontalOf(anchor);
    s.box = box;
    return s;
  }
};

struct LaidGlyph {
  uint32_t glyph = 0;                    // glyph index in its face (0 = .notdef, a missing character)
  int face = 0;                          // FontSystem face index
  uint32_t cluster = 0;                  // byte offset in the source text of the character(s) it shows
  float penX = 0;                        // glyph origin: x on the pen line, pixels
  float baseline = 0;                    // y of the baseline, pixels (down)
  float advance = 0;                     // pixels
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bitmap quad in pixels; empty when no pixels
  AtlasSlot slot;                        // where its bitmap is (page -1: nothing to draw)
  int line = 0;
  bool rtl = false;  // shaped right to left
};

struct LaidLine {
  uint32_t begin = 0, end = 0;  // byte range of the line in the source text
  float x = 0;                  // left edge of the line, pixels
  float baseline = 0;           // pixels
  float width = 0;              // advance width, pixels
  bool rtl = false;             // paragraph direction is right to left
};

struct TextLayout {
  std::vector<LaidGlyph> glyphs;  // in visual order within each line
  std::vector<LaidLine> lines;
  float left = 0, top = 0;      // top left of the block of lines, pixels
  float width = 0, height = 0;  // block size: widest line, lines × line height
  float lineHeight = 0;         // pixels
  float ascender = 0;           // pixels above the baseline
  // Scale from atlas pixels to layout pixels (1 unless the em size exceeded the largest
  // rasterised size, then glyph bitmaps are scaled up).
  float bitmapScale = 1;
  int missing = 0;               // characters no face could show
  uint64_t atlasGeneration = 0;  // atlas generation the slots belong to

  // Union of the drawn glyph quads (ink), as x0, y0, x1, y1; all 0 when nothing is drawn.
  Vec4 inkBounds() const;
};

}  // namespace platform
