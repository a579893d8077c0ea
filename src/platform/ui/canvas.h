#pragma once
// The root of a screen-space UI: everything below its node with a RectTransform is laid
// out in reference pixels and scaled to the window. The scale follows the usual engine's
// "scale with screen size" rule: a logarithmic blend, by matchWidthOrHeight, of the width
// ratio and the height ratio of the screen to the reference resolution.

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/ui/rect.h"

namespace platform {

class Canvas : public Component {
 public:
  // Resolution the layout was made for, pixels (each side >= 1).
  Vec2 referenceResolution{1280, 720};
  // 0 scales with the width, 1 with the height, between: a blend (0..1).
  float matchWidthOrHeight = 0.5f;
  // Canvases draw in increasing sortOrder; a higher one is hit first.
  int sortOrder = 0;

  const char* typeName() const override { return "Canvas"; }
  void dump(nlohmann::json& out) const override;

  // Screen pixels per reference pixel on a screen of this size.
  float scaleFactor(const Screen& screen) const;
  static Rect screenRect(const Screen& screen) { return {0, 0, float(screen.width), float(screen.height)}; }
};

}  // namespace platform
