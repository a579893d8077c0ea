#pragma once
// Taps on 3D objects: each pointer pressed this frame picks the nearest object under it
// and the engine calls that object's behaviours' onTap. An input feeder, added to the
// input pump after the feeders that write the pointers.
//
// Picking uses the renderers' bounds seen from the main camera; when the physics world's
// ray casts are in, picking moves to them (colliders are what a tap should hit).

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"

namespace platform {

class TapPicker {
 public:
  TapPicker(Engine& engine, const Renderer& renderer) : engine_(engine), renderer_(renderer) {}
  // Dispatches this frame's presses; returns the number of objects tapped.
  int operator()(const Input& input);

 private:
  Engine& engine_;
  const Renderer& renderer_;
};

}  // namespace platform
