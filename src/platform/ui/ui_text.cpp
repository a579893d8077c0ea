/*
 * Draws a text as glyph batches and keeps its last layout, so that a frame which changes neither
 * words nor style only emits. Drawing first renews the layout if its key differs, then emits the
 * outline copies, then the text over them. Position and colour enter at emission and cost no new
 * layout.
 */
#include "platform/ui/ui_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/text/font_system.h"
#include "platform/text/text_emit.h"

namespace platform {

void UIText::dump(nlohmann::json& out) const {
  out["text"] = text;
  out["color"] = {color.r, color.g, color.b, color.a};
  out["fontSize"] = fontSize;
  out["alignment"] = int(alignment);
  if (outline.a > 0) out["outline"] = {outline.r, outline.g, outline.b, outline.a};
}

void UIText::emit(const Rect& rect, UiDrawContext& ctx) {
  if (text.empty() || color.a <= 0) return;
  TextStyle s =
      TextStyle::anchored(float(std::clamp(fontSize, 1, 1024)) * ctx.scale, alignment, {rect.width, rect.height});
  s.wrap = wrap;
  s.lineSpacing = lineSpacing;
  s.language = language;
  // The atlas generation is part of the key because a layout belongs to the atlas it was made
  // against. A style field set above but not compared here would leave the old layout showing.
  const bool same = cached_ && cachedText_ == text && cachedStyle_.pixelSize == s.pixelSize &&
                    cachedStyle_.box == s.box && cachedStyle_.anchor == s.anchor && cachedStyle_.wrap == s.wrap &&
                    cachedStyle_.lineSpacing == s.lineSpacing && cachedStyle_.language == s.language &&
                    cached_->atlasGeneration == ctx.fonts.atlas().generation();
  if (!same) {
    cached_ = ctx.fonts.layout(text, s);
    cachedText_ = text;
    cachedStyle_ = std::move(s);
    ++layoutsMade_;
  }
  TextPlacement where;
  where.originX = rect.x;
  where.originY = rect.y;
  where.order = ctx.order;
  if (outline.a > 0) {
    // Eight copies in the outline colour, offset round a circle, under the text itself.
    static constexpr float kRing[8][2] = {{1, 0}, {0.7071f, 0.7071f}, {0, 1}, {-0.7071f, 0.7071f},
                                          {-1, 0}, {-0.7071f, -0.7071f}, {0, -1}, {0.7071f, -0.7071f}};
    // A 32 pixel text gets a ring of 2 pixels, a 14 pixel one 1 instead of 0.875. The size comes
    // from the cached style because s may have been moved from.
    const float r = std::max(1.0f, cachedStyle_.pixelSize / 16.0f);
    // The ring fades with its text: alphas of 0.5 and 0.5 give 0.25.
    Color ring = outline;
    ring.a *= color.a;
    where.rgba = packColor(ring);
    for (const auto& d : kRing) {
      where.originX = rect.x + d[0] * r;
      where.originY = rect.y + d[1] * r;
      emitText(ctx.list, *cached_, ctx.fonts.atlas(), where);
    }
    where.originX = rect.x;
    where.originY = rect.y;
  }
  where.rgba = packColor(color);
  emitText(ctx.list, *cached_, ctx.fonts.atlas(), where);
}

}  // namespace platform
