#pragma once
// Draws the 3D texts: each frame's drawing pass walks the active scene and the survivors
// and appends a world-space batch for every active, enabled Text3D.

#include "platform/core/component_index.h"
#include "platform/core/engine.h"
#include "platform/render/draw_list.h"

namespace platform {

class FontSystem;
class Text3D;
class Camera;

class Text3DSystem : public Subsystem {
 public:
  Text3DSystem(Engine& engine, FontSystem& fonts) : engine_(engine), fonts_(fonts) {}
  // Batches go to `out` (the renderer's list, cleared by it every frame); without one they
  // go to own(), which is cleared at the start of each drawing pass.
  void setOutput(DrawList* out) { out_ = out; }
  DrawList& own() { return own_; }
  void render() override;
  // Appends every visible 3D text to `list` (what render() does).
  void appendTo(DrawList& list);

 private:
  Engine& engine_;
  FontSystem& fonts_;
  DrawList* out_ = nullptr;
  DrawList own_;
  ComponentIndex<Text3D> texts_;
  ComponentIndex<Camera> cameras_;
};

}  // namespace platform
