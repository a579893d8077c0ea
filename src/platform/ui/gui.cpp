/*
 * Draws a label at once into the frame's draw list: the text is laid out in a box the size of the
 * rect, then emitted with the rect's corner as origin. The list and the label count grow until
 * beginFrame() clears both.
 */
#include "platform/ui/gui.h"

#include <algorithm>
#include <cmath>

#include "platform/text/font_system.h"
#include "platform/text/text_emit.h"

namespace platform {

void Gui::label(const Rect& rect, std::string_view text, const GuiStyle& style) {
  // Counted before the early returns, so labelCount() also includes labels that draw nothing.
  ++labels_;
  if (!drawing_ || text.empty() || style.textColor.a <= 0) return;
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height))
    return;
  const int size = style.fontSize > 0 ? std::min(style.fontSize, 1024) : GuiStyle::kDefaultFontSize;
  TextStyle s =
      TextStyle::anchored(float(size), style.alignment, {std::max(0.0f, rect.width), std::max(0.0f, rect.height)});
  s.wrap = style.wordWrap;
  auto layout = fonts_.layout(text, s);
  if (!style.clip) {
    TextPlacement where;
    where.originX = rect.x;
    where.originY = rect.y;
    where.order = kOrder;
    where.rgba = packColor(style.textColor);
    emitText(list_, *layout, fonts_.atlas(), where);
    return;
  }
  // Clipped: keep only glyphs wholly inside the rect.
  TextLayout kept = *layout;
  // Glyph quads are still relative to the rect's corner, hence the comparison with 0 and its size.
  // Half a pixel of overhang is tolerated: in a rect 100 wide, x1 = 100.4 stays and 100.6 goes.
  std::erase_if(kept.glyphs, [&](const LaidGlyph& g) {
    return g.slot.page >= 0 && (g.x0 < -0.5f || g.y0 < -0.5f || g.x1 > rect.width + 0.5f || g.y1 > rect.height + 0.5f);
  });
  TextPlacement where;
  where.originX = rect.x;
  where.originY = rect.y;
  where.order = kOrder;
  where.rgba = packColor(style.textColor);
  emitText(list_, kept, fonts_.atlas(), where);
}

}  // namespace platform
