#pragma once
// The main menu from the keyboard or a gamepad. A visible highlight stands on one button of
// the current view; the arrow keys, the D-pad or the stick move it to the previous (up, left)
// or next (down, right) shown button of the view, "Submit" (Return, gamepad A) taps it, and
// "Cancel" (Escape, gamepad B) goes back to the home view; in the home view it asks before
// quitting, in the question it takes the question back, and over a panel of a view (the
// information panel, the matchmaking panel) it taps the panel's way out. While a blocking panel is shown
// (the launch panel, the loading screen, the rating dialog) the keys belong to it and the
// highlight is hidden.

#include <string>
#include <vector>

#include "platform/core/component.h"

namespace platform {
class Node;
}

namespace menus {

class CameraMenu;

class MenuKeys : public platform::Behaviour {
 public:
  platform::Ref<CameraMenu> camera;  // whose view flags choose the buttons
  // The buttons of each view, in the order the arrows walk them.
  std::vector<platform::Ref<platform::Node>> home, single, online, settings, garage;
  platform::Ref<platform::Node> QuitPanel;    // the question asked before quitting
  std::vector<platform::Ref<platform::Node>> question;  // its buttons
  // Panels over a view (the information panel, the matchmaking panel): while one is shown
  // the keys walk its buttons, and Cancel taps the first of them (its close or back).
  struct Overlay {
    platform::Ref<platform::Node> Panel;
    std::vector<platform::Ref<platform::Node>> buttons;
  };
  std::vector<Overlay> overlays;
  std::vector<platform::Ref<platform::Node>> blockers;  // panels that take the keys while shown
  // Objects made later (the rating dialog) that take the keys while shown, by name.
  std::vector<std::string> blockerNames;
  platform::Ref<platform::Node> highlight;  // drawn round the highlighted button
  float stickThreshold = 0.5f;          // stick travel that counts as a step, 0..1

  // The highlighted button, or nullptr (nothing to highlight, or a blocking panel is shown).
  platform::Node* highlighted() const;
  // Taps `button` as a click would: every enabled behaviour on it gets onTap.
  static void tap(platform::Node& button);

  const char* typeName() const override { return "MenuKeys"; }
  void update() override;
  void lateUpdate() override;
  void dump(nlohmann::json& out) const override;

 private:
  const std::vector<platform::Ref<platform::Node>>* group() const;
  const Overlay* overlayOf(const std::vector<platform::Ref<platform::Node>>* buttons) const;
  bool blocked() const;
  void step(int direction);

  const std::vector<platform::Ref<platform::Node>>* group_ = nullptr;  // the group `selected_` indexes
  int selected_ = 0;
  int stick_ = 0;  // the stick's last direction: -1, 0, +1
  // A blocking panel closed by the very key press that would also reach the view: the
  // panel may take the key in the frame's input step and the virtual buttons see it a frame
  // later, so Submit and Cancel wait two frames after the last blocked one.
  int sinceBlocked_ = 0;  // frames; a new menu settles first, as after a panel
  static constexpr int kSettleFrames = 2;
};

}  // namespace menus
