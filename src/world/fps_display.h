#pragma once
// A development frame-time counter: the smoothed frame time and the frame rate it gives,
// written in dark blue in the top left corner through the immediate-mode GUI.

#include <string>

#include "platform/core/component.h"
#include "platform/ui/gui.h"

namespace world {

class FPSDisplay : public platform::Behaviour {
 public:
  // Smoothed frame time, seconds; moves a tenth of the way to each frame's duration.
  float deltaTime = 0;

  const char* typeName() const override { return "FPSDisplay"; }
  void dump(nlohmann::json& out) const override;
  void update() override;
  void onGUI() override;

  // "20.0 ms (50 fps)" for the current deltaTime.
  std::string text() const;
  // Label rect and style for a screen of w × h pixels.
  static platform::Rect labelRect(int w, int h);
  static platform::GuiStyle labelStyle(int h);
};

}  // namespace world
