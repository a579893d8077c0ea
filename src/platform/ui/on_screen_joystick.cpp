/*
 * Turns a held pointer into a stick vector and publishes it. A press claims the pointer and goes
 * straight through drag, which limits the offset to unit length; drag and end both finish in
 * write, which sets the two axes and moves the knob. Hiding or removing a deflected stick also
 * goes through end.
 */
#include "platform/ui/on_screen_joystick.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/core/node.h"
#include "platform/input/input.h"
#include "platform/ui/rect.h"
#include "platform/ui/rect_transform.h"

namespace platform {

void OnScreenJoystick::dump(nlohmann::json& out) const {
  out["value"] = {value_.x, value_.y};
  out["dragging"] = dragging();
}

void OnScreenJoystick::begin(int pointerId, Vec2 position, const Rect& area, float scale, Input* input) {
  if (pointer_ >= 0) return;  // one finger steers
  pointer_ = pointerId;
  drag(position, area, scale, input);
}

void OnScreenJoystick::drag(Vec2 position, const Rect& area, float scale, Input* input) {
  if (pointer_ < 0) return;
  // Range is in screen pixels, like the position: 60 at scale 2 gives 120, so a finger 60 right of
  // the centre yields 0.5 and one 240 away is cut to 1.
  const float range =
      (std::isfinite(movementRange) && movementRange > 0 ? movementRange : 60.0f) * (scale > 0 ? scale : 1.0f);
  const Vec2 c = area.center();
  Vec2 v{(position.x - c.x) / range, (position.y - c.y) / range};
  if (!std::isfinite(v.x) || !std::isfinite(v.y)) v = {};
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  if (len > 1) v = v * (1 / len);
  // Screen y grows downwards; the axis is up positive.
  value_ = {v.x, -v.y};
  write(input);
}

void OnScreenJoystick::end(Input* input) {
  pointer_ = -1;
  value_ = {};
  write(input);
}

void OnScreenJoystick::write(Input* input) {
  // A null argument keeps the remembered input, so end(nullptr) can still zero the axes.
  if (input) input_ = input;
  if (input_) {
    input_->setAxis(horizontalAxis, AxisSource::OnScreen, value_.x);
    input_->setAxis(verticalAxis, AxisSource::OnScreen, value_.y);
  }
  if (knob)
    if (auto* rt = knob->getComponent<RectTransform>())
      rt->anchoredPosition = {value_.x * movementRange, -value_.y * movementRange};
}

void OnScreenJoystick::onEffectiveActiveChanged(bool active) {
  if (!active && (pointer_ >= 0 || value_.x != 0 || value_.y != 0)) {
    end(nullptr);
  }
}

void OnScreenJoystick::onRemoved() {
  // Cleared before end, so that write does not touch the knob's node during removal.
  knob = nullptr;
  if (pointer_ >= 0 || value_.x != 0 || value_.y != 0) end(nullptr);
}

}  // namespace platform
