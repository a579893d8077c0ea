#pragma once
// The on-screen joystick: a drag area (this node's rect) with a knob (a child's rect).
// A pointer pressed inside the area drags the knob up to `movementRange` reference pixels
// from the area's centre; the offset, as a fraction of the range inside the unit circle,
// is written to the virtual axes "Horizontal" (right +) and "Vertical" (up +) through the
// input's on-screen source. Releasing the pointer, or hiding the joystick, centres both.

#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/rect.h"

namespace platform {

class Input;
class Node;
class RectTransform;

class OnScreenJoystick : public Component {
 public:
  // Largest knob travel from the centre, reference pixels (> 0).
  float movementRange = 60;
  // The knob's node (with a RectTransform anchored at the area's centre); may be null.
  platform::Ref<Node> knob;
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";

  const char* typeName() const override { return "OnScreenJoystick"; }
  void dump(nlohmann::json& out) const override;

  Vec2 value() const { return value_; }
  bool dragging() const { return pointer_ >= 0; }
  int pointer() const { return pointer_; }

  // Fed by the UI pass: `area` is this node's rect, `scale` screen pixels per reference
  // pixel; positions in screen pixels.
  void begin(int pointerId, Vec2 position, const Rect& area, float scale, Input* input);
  void drag(Vec2 position, const Rect& area, float scale, Input* input);
  void end(Input* input);

  void onEffectiveActiveChanged(bool active) override;
  void onRemoved() override;

 private:
  void write(Input* input);
  int pointer_ = -1;
  Vec2 value_{};
  Input* input_ = nullptr;  // the input last written, for centring on deactivation
};

}  // namespace platform
