#pragma once
// Taps on 3D objects: each pointer pressed this frame casts a ray from the main camera
// through the pointer, and the engine calls onTap on the behaviours of the nearest
// collider's node. An input feeder, added to the input pump after the feeders that write
// the pointers.
//
// As with the usual engine's mouse-down events, trigger colliders can be tapped and objects
// on the IgnoreRaycast layer cannot; the ray reaches the camera's far plane. Without a
// physics service (tools, tests of drawing alone) picking falls back to the renderers'
// world bounds.

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"

namespace platform {

class TapPicker {
 public:
  TapPicker(Engine& engine, const Renderer& renderer) : engine_(engine), renderer_(renderer) {}
  // Dispatches this frame's presses; returns the number of objects tapped.
  int operator()(const Input& input);
  // The node a press at a screen point (pixels, origin top left) would tap, or nullptr.
  Node* pick(float px, float py) const;

 private:
  Engine& engine_;
  const Renderer& renderer_;
};

}  // namespace platform
