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
  int rasterSize = 64;
  // Shaping language hint (BCP 47, e.g. "tr"); empty: none.
  std::string language;

  static constexpr int kDefaultFontSize = 16;

  const char* typeName() const override { return "Text3D"; }
  void dump(nlohmann::json& out) const override;

  // Local units per layout pixel of the current settings.
  float unitsPerPixel() const;
  // The current layout (re-made only when text or style changed), in layout pixels:
  // multiply by unitsPerPixel() and flip y for local units.
  std::shared_ptr<const TextLayout> layout(FontSystem& fonts);
  // Appends this text as a world-space batch with the node's current pose.
  void emit(DrawList& list, FontSystem& fonts);

 private:
  TextStyle style() const;
  std::shared_ptr<const TextLayout> cached_;
  std::string cachedText_;
  TextStyle cachedStyle_;
};

}  // namespace platform
