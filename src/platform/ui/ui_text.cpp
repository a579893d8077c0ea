/*
 * Draws a node's text by keeping one shaped layout between frames and remaking it only when an
 * input to it changes. The colour is applied at emission, so fading a text reuses its layout.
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
}

void UIText::emit(const Rect& rect, UiDrawContext& ctx) {
  if (text.empty() || color.a <= 0) return;
  // The size is clamped before scaling: fontSize 14 on a canvas scaled by 1.5 is laid out at 21
  // pixels.
  TextStyle s =
      TextStyle::anchored(float(std::clamp(fontSize, 1, 1024)) * ctx.scale, alignment, {rect.width, rect.height});
  s.wrap = wrap;
  s.lineSpacing = lineSpacing;
  s.language = language;
  // A changed atlas generation also forces a new layout, as the cached one was made against the
  // earlier atlas.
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
  where.rgba = packColor(color);
  emitText(ctx.list, *cached_, ctx.fonts.atlas(), where);
}

}  // namespace platform
