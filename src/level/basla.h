#pragma once
// The single-player start button of the main menu: refuses a locked level, shows the loading
// screen with its animated "Loading" text and loads the level's scene in the background,
// switching to it once it is ready. Only the first accepted tap starts a load.

#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace platform {
class Node;
}

namespace level {

class Basla : public platform::Behaviour {
 public:
  int Level = 0;                     // zero-based level index; scene Level + 1 is loaded
  platform::Ref<platform::Node> Lock;    // the level selector's lock overlay: shown = locked
  bool once = true;                  // cleared by the first accepted tap
  platform::Ref<platform::Node> canvas;  // the loading screen; its first child carries the text
  int a = 0;                         // step of the loading animation, 0..3

  // Seconds of game time between two texts of the loading animation.
  static constexpr float kLoadingStep = 0.2f;
  // Progress at which a held background load waits only for its activation.
  static constexpr float kLoadedMark = 0.9f;

  void onTap() override;
  platform::Routine LoadMyLevel();
  platform::Routine Loading();

  const char* typeName() const override { return "Basla"; }
  void dump(nlohmann::json& out) const override;
};

}  // namespace level
