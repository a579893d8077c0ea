#pragma once
// Turns a laid-out text into textured quads in a DrawList: one batch per atlas page the
// text uses, sampling the page as coverage and tinted by the text's colour.

#include <cstdint>

#include "platform/core/math.h"
#include "platform/render/draw_list.h"
#include "platform/text/glyph_atlas.h"
#include "platform/text/text_layout.h"

namespace platform {

struct TextPlacement {
  // Screen texts: layout pixel (x, y) lands at (originX + x·scale, originY + y·scale) in
  // screen pixels. World texts: at (x·scale, −y·scale, 0) in the model's local units
  // (y up), so that the text reads from the local −z side, as a 3D text does.
  float originX = 0, originY = 0;
  float scale = 1;
  bool world = false;
  Mat4 model;     // world texts
  int order = 0;  // screen texts: drawing order
  uint32_t rgba = 0xffffffffu;
};

// Appends the quads; returns the number of glyph quads added. Nothing is added for a
// layout whose atlas generation is stale (it would sample other glyphs).
int emitText(DrawList& list, const TextLayout& layout, const GlyphAtlas& atlas, const TextPlacement& where);

}  // namespace platform
