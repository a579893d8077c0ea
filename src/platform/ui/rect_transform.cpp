/*
 * Computes a UI element's screen rect from its parent's rect in two steps: layoutRect() resolves
 * anchors, pivot and offsets, then computeRect() applies the node's local scale. Neither stores
 * its result; rect_ changes through setComputedRect().
 */
#include "platform/ui/rect_transform.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/core/node.h"

namespace platform {

namespace {
float finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

void RectTransform::dump(nlohmann::json& out) const {
  out["anchorMin"] = {anchorMin.x, anchorMin.y};
  out["anchorMax"] = {anchorMax.x, anchorMax.y};
  out["pivot"] = {pivot.x, pivot.y};
  out["anchoredPosition"] = {anchoredPosition.x, anchoredPosition.y};
  out["sizeDelta"] = {sizeDelta.x, sizeDelta.y};
  out["rect"] = {rect_.x, rect_.y, rect_.width, rect_.height};
}

Rect RectTransform::layoutRect(const Rect& parent, float scale) const {
  auto axis = [&](float pOrigin, float pSize, float aMin, float aMax, float piv, float pos, float delta, float& origin,
                  float& size) {
    aMin = finite(aMin, 0.5f);
    // Falls back to the already repaired aMin, so a broken maximum collapses the span to a point.
    aMax = finite(aMax, aMin);
    piv = finite(piv, 0.5f);
    // With a parent from 0 to 1000, anchors 0 and 1, delta -20, scale 2 and a centred pivot, size
    // is 960, pivotAt 500 and origin 20.
    size = (aMax - aMin) * pSize + finite(delta, 0) * scale;
    const float pivotAt = pOrigin + (aMin + (aMax - aMin) * piv) * pSize + finite(pos, 0) * scale;
    origin = pivotAt - piv * size;
  };
  Rect r;
  axis(parent.x, parent.width, anchorMin.x, anchorMax.x, pivot.x, anchoredPosition.x, sizeDelta.x, r.x, r.width);
  axis(parent.y, parent.height, anchorMin.y, anchorMax.y, pivot.y, anchoredPosition.y, sizeDelta.y, r.y, r.height);
  return r;
}

Rect RectTransform::computeRect(const Rect& parent, float scale) const {
  Rect r = layoutRect(parent, scale);
  const Vec3 s = node().localScale();
  if (s.x == 1 && s.y == 1) return r;
  const float px = r.x + finite(pivot.x, 0.5f) * r.width, py = r.y + finite(pivot.y, 0.5f) * r.height;
  r.x = px + (r.x - px) * finite(s.x, 1);
  r.y = py + (r.y - py) * finite(s.y, 1);
  r.width *= finite(s.x, 1);
  r.height *= finite(s.y, 1);
  // A negative scale leaves a negative size, which contains() could never match. Swapping the
  // edges restores it: x 300 with width -200 becomes x 100 with width 200.
  if (r.width < 0) r.x += r.width, r.width = -r.width;
  if (r.height < 0) r.y += r.height, r.height = -r.height;
  return r;
}

void RectTransform::stretch(float inset) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  anchoredPosition = {0, 0};
  // Twice the inset, since the centred pivot splits the reduction equally between opposite sides.
  sizeDelta = {-2 * inset, -2 * inset};
}

void RectTransform::place(Vec2 anchor, Vec2 position, Vec2 size) {
  // Sharing one value aligns matching points: anchor {1, 1} with position {-10, -10} puts the
  // bottom right corner 10 reference pixels inside the parent's.
  anchorMin = anchorMax = pivot = anchor;
  anchoredPosition = position;
  sizeDelta = size;
}

}  // namespace platform
