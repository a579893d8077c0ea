#pragma once
// The immediate-mode GUI (engine.services().gui): behaviours call label() from onGUI each
// frame; the labels of a frame are drawn on top of everything else and forgotten at the
// next frame's GUI pass. Rects are screen pixels, origin top left.

#include <string_view>

#include "platform/core/math.h"
#include "platform/render/draw_list.h"
#include "platform/text/text_anchor.h"
#include "platform/ui/rect.h"

namespace platform {

class FontSystem;

struct GuiStyle {
  int fontSize = 0;  // pixels; 0 takes kDefaultFontSize (0..1024)
  Color textColor = Color::white();
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;  // break lines to fit the rect's width
  bool clip = false;      // drop glyphs that leave the rect (else overflow)
  static constexpr int kDefaultFontSize = 13;
};

class Gui {
 public:
  explicit Gui(FontSystem& fonts) : fonts_(fonts) {}

  void label(const Rect& rect, std::string_view text, const GuiStyle& style = {});
  // Off: labels are counted but neither laid out nor drawn (a run with nothing to draw
  // on). On by default.
  void setDrawing(bool on) { drawing_ = on; }
  bool drawing() const { return drawing_; }

  // Frame side (the UI system): forget last frame's labels; the labels drawn so far.
  void beginFrame() {
    list_.clear();
    labels_ = 0;
  }
  const DrawList& drawList() const { return list_; }
  int labelCount() const { return labels_; }
  // Drawing order of GUI batches: above every canvas.
  static constexpr int kOrder = 1 << 30;

 private:
  FontSystem& fonts_;
  DrawList list_;
  int labels_ = 0;
  bool drawing_ = true;
};

}  // namespace platform
