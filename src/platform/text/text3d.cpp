/*
 * Turns a text component's settings into a cached layout and then into world-space quads. emit()
 * picks a raster size, layout() re-makes the cached result if needed, and unitsPerPixel() scales
 * it to local units. The raster size changes sharpness only, since the scale divides it out again.
 */
#include "platform/text/text3d.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/text/font_system.h"
#include "platform/text/text_emit.h"

namespace platform {

namespace {
// A style field that affects the layout must be compared here, or Text3D::layout() keeps returning
// the old one.
bool sameStyle(const TextStyle& a, const TextStyle& b) {
  return a.pixelSize == b.pixelSize && a.anchor == b.anchor && a.alignment == b.alignment && a.box == b.box &&
         a.wrap == b.wrap && a.lineSpacing == b.lineSpacing && a.language == b.language;
}
}  // namespace

void Text3D::dump(nlohmann::json& out) const {
  out["text"] = text;
  out["color"] = {color.r, color.g, color.b, color.a};
  out["fontSize"] = fontSize;
  out["characterSize"] = characterSize;
  out["anchor"] = int(anchor);
}

int Text3D::effectiveRasterSize() const { return rasterSize > 0 ? std::clamp(rasterSize, 8, 256) : autoRaster_; }

int Text3D::rasterFor(float screenEm) {
  static constexpr int kSteps[] = {12, 16, 20, 24, 32, 40, 48, 64, 80, 96, 128, 160, 192, 256};
  // Written as a negation so that NaN also takes the default. Otherwise 50 gives 64, and anything
  // above 256 gives 256.
  if (!(screenEm > 0)) return kDefaultRasterSize;
  for (int s : kSteps)
    if (float(s) >= screenEm) return s;
  return 256;
}

float Text3D::worldEm() const {
  const float size = float(fontSize > 0 ? std::min(fontSize, 1024) : kDefaultFontSize);
  const float cs = std::isfinite(characterSize) ? std::clamp(characterSize, 0.0f, 100.0f) : 1.0f;
  return cs * 0.1f * size * std::fabs(node().lossyScale().y);
}

TextStyle Text3D::style() const {
  TextStyle s;
  s.pixelSize = float(effectiveRasterSize());
  s.anchor = anchor;
  s.alignment = alignment;
  s.lineSpacing = lineSpacing;
  s.language = language;
  return s;
}

float Text3D::unitsPerPixel() const {
  const float size = float(fontSize > 0 ? std::min(fontSize, 1024) : kDefaultFontSize);
  const float cs = std::isfinite(characterSize) ? std::clamp(characterSize, 0.0f, 100.0f) : 1.0f;
  // With font size 16, character size 1 and raster size 64 this is 1.6 / 64 = 0.025, so an em
  // stays 1.6 local units at any raster size.
  return cs * 0.1f * size / float(effectiveRasterSize());
}

std::shared_ptr<const TextLayout> Text3D::layout(FontSystem& fonts) {
  TextStyle s = style();
  // An atlas restart also invalidates the layout, because its slots point at glyphs that are gone.
  if (!cached_ || cachedText_ != text || !sameStyle(s, cachedStyle_) ||
      cached_->atlasGeneration != fonts.atlas().generation()) {
    cached_ = fonts.layout(text, s);
    cachedText_ = text;
    cachedStyle_ = std::move(s);
  }
  return cached_;
}

void Text3D::emit(DrawList& list, FontSystem& fonts, float screenEm) {
  if (text.empty() || color.a <= 0) return;
  // Must come before layout(), whose style reads autoRaster_; an unknown screen size keeps the
  // last choice.
  if (screenEm > 0) autoRaster_ = rasterFor(screenEm);
  auto l = layout(fonts);
  TextPlacement where;
  where.world = true;
  where.model = node().localToWorld();
  where.scale = unitsPerPixel();
  where.rgba = packColor(color);
  emitText(list, *l, fonts.atlas(), where);
}

}  // namespace platform
