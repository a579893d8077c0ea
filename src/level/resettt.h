#pragma once
// The pause panel's actions: reload the level, restart the run from the level's start, resume,
// back to the main menu (once), and re-arm the finish line. Bound to the panel's buttons.
// The virtual button "Reset" (Backspace, the gamepad's Back) takes the main-menu action in
// every state of the run: riding, paused, crashed (when the riding keys are off) and on the
// finish panel.

#include "platform/core/component.h"

namespace platform {
class Node;
}

namespace level {

class resettt : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> PuasePanel;    // the pause panel
  platform::Ref<platform::Node> GameScenerio;  // "gameScenario": keyboardControls and its run timer
  platform::Ref<platform::Node> finis;         // the level's finish line

  void Reserr();
  void PlayerRes();
  void finisSifirla();
  void Play();
  void MainMenu();

  const char* typeName() const override { return "resettt"; }
  void update() override;

 private:
  bool once = true;  // the main-menu action is still available
};

}  // namespace level
