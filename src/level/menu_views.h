#pragma once
// The main menu's camera views as the view buttons set them. The camera mover (menus/) takes
// part in this interface, so that the buttons below it (the single-player button here, the
// online button) reach it through the main camera without including it.

namespace platform {
class Engine;
}

namespace level {

class MenuViews {
 public:
  virtual ~MenuViews() = default;
  // The four view flags; the first set one, in this order, chooses the view, none the home view.
  virtual void setViews(bool singleplayer, bool multiplayer, bool settings, bool shop) = 0;

  // The views of the main camera, or nullptr when it has none.
  static MenuViews* ofMainCamera(const platform::Engine& engine);
};

}  // namespace level
