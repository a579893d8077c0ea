#pragma once
// The parts the riding screens are made of: elements placed in reference pixels of a 1280 x 720
// canvas (top left origin, y down), text labels, stretched children and round buttons. The
// riding controls and the level's own panels (countdown, timer, slow motion, pause, finish)
// share them, so that every screen of a level looks of one piece.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/input.h"
#include "platform/text/text_anchor.h"

namespace platform {
class Image;
class Node;
class UIText;
}  // namespace platform

namespace scenes::hud {

inline constexpr float kW = 1280, kH = 720;  // reference resolution, pixels
inline constexpr float kMargin = 24;         // pixels from the screen's edges
// The top of the left column under the stamina bar and its word: the drink's row, with slow
// motion's below it.
inline constexpr float kDrinkTop = kMargin + 58;
// The rim round every text of the riding screens.
inline constexpr platform::Color kTextOutline{0.02f, 0.03f, 0.05f, 0.8f};

// The shared images: a soft-edged white disc and a ring, tinted per control.
struct Kit {
  Kit();
  std::shared_ptr<platform::Image> disc;
  std::shared_ptr<platform::Image> ring;
};

// A UI child with its top left corner at `topLeft` and `size`, both reference pixels.
// The keys an on-screen control answers to for a rebindable action (the engine's map).
std::vector<platform::Key> actionKeysOf(const platform::Node& n, const char* actionId);
platform::Node& element(platform::Node& parent, const char* name, platform::Vec2 topLeft, platform::Vec2 size);
// A text on `n` (not a press target), with the kTextOutline rim.
platform::UIText& label(platform::Node& n, const std::string& text, int size,
                        platform::Color color = platform::Color::white(),
                        platform::TextAnchor align = platform::TextAnchor::MiddleCenter);
// A UI child stretched over its parent, `inset` pixels in from each edge.
platform::Node& fillChild(platform::Node& parent, const char* name, float inset = 0);
// A round button with a PressableControl: a dark translucent disc, a light ring, a glyph.
platform::Node& roundButton(const Kit& kit, platform::Node& parent, const char* name, platform::Vec2 topLeft,
                            float size, const char* glyph, platform::Color tint = {0.06f, 0.08f, 0.11f, 0.55f});

}  // namespace scenes::hud
