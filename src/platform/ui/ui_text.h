#pragma once
// A text in a canvas, laid out in its node's rect. Behaviours write `text` every frame
// (timers, counters); an unchanged text costs a string comparison, a changed one a fresh
// layout (itself cached by text and size).

#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/text/text_anchor.h"
#include "platform/text/text_layout.h"
#include "platform/ui/ui_graphic.h"

namespace platform {

class UIText : public UiGraphic {
 public:
  std::string text;
  // Reference pixels (1..1024); scaled with the canvas.
  int fontSize = 14;
  Color color = Color::black();
  TextAnchor alignment = TextAnchor::UpperLeft;
  // Break lines to fit the rect's width (else lines overflow it).
  bool wrap = true;
  // Multiple of the font's line height (0.1..10).
  float lineSpacing = 1;
  // Shaping language hint (BCP 47); empty: none.
  std::string language;
  // Drawn around the glyphs, 1/16 of the font size wide (at least a pixel), where its alpha
  // is above 0: a text over a scene of any colour (snow, night, sky) still reads.
  Color outline{0, 0, 0, 0};

  const char* typeName() const override { return "UIText"; }
  void dump(nlohmann::json& out) const override;
  void emit(const Rect& rect, UiDrawContext& ctx) override;

  // The layout of the last draw (layout pixels relative to the rect's top left).
  const TextLayout* lastLayout() const { return cached_.get(); }
  // Layouts made so far (a check that unchanged texts are not laid out again).
  int layoutsMade() const { return layoutsMade_; }

 private:
  std::shared_ptr<const TextLayout> cached_;
  std::string cachedText_;
  TextStyle cachedStyle_;
  int layoutsMade_ = 0;
};

}  // namespace platform
