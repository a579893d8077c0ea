#pragma once
// A text in the 3D world (the usual engine's TextMesh): drawn in the plane of its node,
// x right and y up, read from the node's −z side. Scene code and behaviours set `text` and
// `color` directly (a selected toggle label white, the others grey).

#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/draw_list.h"
#include "platform/text/text_anchor.h"
#include "platform/text/text_layout.h"

namespace platform {

class FontSystem;

class Text3D : public Component {
 public:
  std::string text;
  Color color = Color::white();
  // Scale of the whole text: one font pixel is characterSize / 10 local units (0..100).
  float characterSize = 1;
  // Font size in font pixels; 0 takes the default of 16 (0..1024).
  int fontSize = 0;
  // Where the block of lines sits relative to the node's origin.
  TextAnchor anchor = TextAnchor::UpperLeft;
  // Where each line sits within the block.
  HAlign alignment = HAlign::Left;
  // Multiple of the font's line height (0.1..10).
  float lineSpacing = 1;
  // Em size the glyphs are rasterised at, pixels (8..256): the sharpness, not the size.
  // 0 follows the text's size on screen (see Text3DSystem), so that neither a distant
  // text shimmers nor a near one blurs.
  int rasterSize = 0;
  // Shaping language hint (BCP 47, e.g. "tr"); empty: none.
  std::string language;

  static constexpr int kDefaultFontSize = 16;
  // Raster size when none is set and the on-screen size is unknown, pixels.
  static constexpr int kDefaultRasterSize = 64;

  const char* typeName() const override { return "Text3D"; }
  void dump(nlohmann::json& out) const override;

  // Local units per layout pixel of the current settings.
  float unitsPerPixel() const;
  // The current layout (re-made only when text or style changed), in layout pixels:
  // multiply by unitsPerPixel() and flip y for local units.
  std::shared_ptr<const TextLayout> layout(FontSystem& fonts);
  // Appends this text as a world-space batch with the node's current pose. `screenEm` is
  // the em's height on screen in pixels when known (0: unknown); with rasterSize 0 it
  // picks the raster size.
  void emit(DrawList& list, FontSystem& fonts, float screenEm = 0);
  // Em height in world units (font size × character size / 10 × the node's y scale).
  float worldEm() const;
  // The raster size in use (rasterSize, or the one chosen from the on-screen size).
  int effectiveRasterSize() const;
  // The raster size for an em of `screenEm` pixels on screen: the next of a few fixed
  // steps at or above it, so that a moving camera re-rasterises rarely.
  static int rasterFor(float screenEm);

 private:
  TextStyle style() const;
  int autoRaster_ = kDefaultRasterSize;
  std::shared_ptr<const TextLayout> cached_;
  std::string cachedText_;
  TextStyle cachedStyle_;
};

}  // namespace platform
