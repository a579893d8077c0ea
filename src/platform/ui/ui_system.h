#pragma once
// The UI's part in the frame. In the input phase it lays out every canvas (active scene
// and survivors) for the current screen, hit-tests this frame's pointer presses against
// the pressable controls and joysticks (topmost first), ends the holds of released
// pointers, moves joystick knobs and turns bound keys into presses and releases. In the
// drawing phase it emits the canvases' batches (screen space, in canvas sortOrder, then
// tree order), and at the GUI pass it starts and then hands over the immediate-mode
// labels. Add it after the input pump, so that it sees this frame's events.

#include <vector>

#include "platform/core/component_index.h"
#include "platform/core/engine.h"
#include "platform/render/draw_list.h"
#include "platform/ui/rect.h"

namespace platform {

class FontSystem;
class Gui;
class Input;
class Canvas;
class Node;

class UiSystem : public Subsystem {
 public:
  // `input` and `gui` may be null (no pointers; no immediate-mode labels).
  UiSystem(Engine& engine, FontSystem& fonts, Input* input, Gui* gui);

  // Batches go to `out` (the renderer's list, which it clears each frame); without one
  // they go to own(), cleared at the start of each drawing pass.
  void setOutput(DrawList* out) { out_ = out; }
  // Off: the drawing pass emits nothing and the GUI pass hands nothing over (a run with
  // nothing to draw on); layout, pointers and keys work as ever. On by default.
  void setDrawing(bool on) { drawing_ = on; }
  DrawList& own() { return own_; }

  void processInput() override;
  void render() override;
  void beginGui() override;
  void endGui() override;

  // Lays out every canvas for the current screen (done by processInput and render).
  void layout();
  // Appends the canvases' batches to `list` (what render() does).
  void appendCanvases(DrawList& list);

 private:
  // One node of a canvas in this pass, with its rect in screen pixels.
  struct Item {
    Node* node;
    Rect rect;
    float scale;    // screen pixels per reference pixel of its canvas
    int sortOrder;  // its canvas's
  };
  void collect();
  Engine& engine_;
  FontSystem& fonts_;
  Input* input_;
  Gui* gui_;
  DrawList* out_ = nullptr;
  DrawList own_;
  bool drawing_ = true;
  std::vector<Item> items_;  // this pass's UI elements in drawing order
  ComponentIndex<Canvas> canvasIndex_;
  std::vector<Canvas*> canvases_;  // this pass's root canvases, by sortOrder
};

}  // namespace platform
