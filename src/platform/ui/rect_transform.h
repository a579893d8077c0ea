#pragma once
// The rectangle of a UI element relative to its parent's: anchors (fractions of the
// parent rect), a pivot (fraction of the own rect), the pivot's offset from the anchor
// point and the size beyond the anchors' span, both in reference pixels. Fractions and
// offsets count from the top left, y down, as screen pixels do.
//
//   rect width  = (anchorMax.x − anchorMin.x) · parent width + sizeDelta.x · scale
//   pivot x     = parent.x + lerp(anchorMin.x, anchorMax.x, pivot.x) · parent width
//                 + anchoredPosition.x · scale
//   rect x      = pivot x − pivot.x · rect width                      (y alike)
//
// The node's local scale (x, y) then scales the rect about the pivot (a bar's fill).

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/rect.h"

namespace platform {

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};   // 0..1 of the parent rect
  Vec2 anchorMax{0.5f, 0.5f};   // 0..1 of the parent rect
  Vec2 pivot{0.5f, 0.5f};       // 0..1 of the own rect
  Vec2 anchoredPosition{0, 0};  // reference pixels
  Vec2 sizeDelta{100, 100};     // reference pixels

  const char* typeName() const override { return "RectTransform"; }
  void dump(nlohmann::json& out) const override;

  // The rect inside `parent` (screen pixels) with `scale` screen pixels per reference
  // pixel, before the node's local scale.
  Rect layoutRect(const Rect& parent, float scale) const;
  // With the node's local scale applied about the pivot.
  Rect computeRect(const Rect& parent, float scale) const;
  // The rect of the last UI pass (screen pixels).
  const Rect& rect() const { return rect_; }
  void setComputedRect(const Rect& r) { rect_ = r; }

  // Shorthands for scene builders: stretch over the whole parent; or a fixed size at an
  // anchor point with the pivot there too (x, y in 0..1 of the parent).
  void stretch(float inset = 0);
  void place(Vec2 anchor, Vec2 position, Vec2 size);

 private:
  Rect rect_;
};

}  // namespace platform
