#pragma once
// Choosing the control mode ("kontrol": 0 on-screen buttons, 1 tilt, 2 joystick). The choice
// takes effect at the next level start, when keyboardControls reads it.
//
//   choose      the first-choice panel: three buttons, each stores a mode and hides the panel
//   buttonn     the settings label of buttons mode  (the other labels: tilt, button1)
//   aceloo      the settings label of tilt mode     (the other labels: button, button1)
//   JoyStickk   the settings label of joystick mode (the other labels: button, button1)
// A label is a tappable 3D text; the selected one is white, the others grey. Tapping a label
// plays its own click sound.

#include "platform/core/component.h"

namespace platform {
class Node;
}

namespace riding {

class choose : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> Panel;  // the first-choice panel, hidden after a choice

  void button();  // buttons mode
  void joy();     // joystick mode
  void accelo();  // tilt mode
  const char* typeName() const override { return "choose"; }

 private:
  void pick(int mode);
};

class buttonn : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> tilt;     // the tilt label
  platform::Ref<platform::Node> button1;  // the joystick label
  void awake() override;
  void onTap() override;
  const char* typeName() const override { return "buttonn"; }
};

class aceloo : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> button;   // the buttons label
  platform::Ref<platform::Node> button1;  // the joystick label
  void awake() override;
  void onTap() override;
  const char* typeName() const override { return "aceloo"; }
};

class JoyStickk : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> button;   // the buttons label
  platform::Ref<platform::Node> button1;  // the tilt label
  void awake() override;
  void onTap() override;
  const char* typeName() const override { return "JoyStickk"; }
};

}  // namespace riding
