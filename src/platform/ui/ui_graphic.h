#pragma once
// Something a canvas draws in its node's rect: texts, images, panels. The UI pass calls
// emit() in tree order (parents under their children) with increasing `order`.

#include "platform/core/component.h"
#include "platform/render/draw_list.h"
#include "platform/ui/rect.h"

namespace platform {

class FontSystem;

struct UiDrawContext {
  DrawList& list;
  FontSystem& fonts;
  float scale = 1;  // screen pixels per reference pixel
  int order = 0;    // drawing order of this element
};

class UiGraphic : public Component {
 public:
  // Takes pointer presses (passing them to a control on it or above it) and so shields
  // what lies behind it.
  bool raycastTarget = true;
  virtual void emit(const Rect& rect, UiDrawContext& ctx) = 0;
};

}  // namespace platform
