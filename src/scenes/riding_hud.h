#pragma once
// The riding screen over a level: the on-screen controls bound to the input behaviour
// (keyboardControls on "gameScenario"), the on-screen joystick, the stamina bar with its
// percentage, the drink button with the drink count, pause and restart, and a pause panel.
// Which steering controls show is the control mode's business: keyboardControls hides them
// when it wakes, so buildRidingHud wires its fields before the scene wakes.
//
// Keys, for play on a desktop: Up/W pedal, Down/S brake, Left/A and Right/D steer (through
// the buttons in button mode and through the "Horizontal" axis the keyboard feeds in joystick
// mode; in tilt mode without a sensor the same axis tilts a virtual device), Escape pauses and
// resumes, R restarts at the last checkpoint.
//
// Layout in reference pixels of a 1280 x 720 canvas (top left origin, y down):
//   top left      stamina bar, percentage, drink button and count
//   top right     restart, pause
//   bottom left   steer left / right buttons, or the joystick in their place
//   bottom right  brake, pedal; push-down and pull-up above them

#include "platform/core/component.h"

namespace platform {
class Node;
class Scene;
}  // namespace platform
namespace riding {
class KelboTest;
class keyboardControls;
}  // namespace riding

namespace scenes {

// The nodes of one riding screen.
struct RidingHud {
  platform::Node* canvas = nullptr;
  platform::Node* pedal = nullptr;
  platform::Node* brake = nullptr;
  platform::Node* left = nullptr;         // SolBut
  platform::Node* right = nullptr;        // SagBut
  platform::Node* pullUp = nullptr;       // YukariBut
  platform::Node* pushDown = nullptr;     // AsagiBut
  platform::Node* joystick = nullptr;     // JoyStick
  platform::Node* staminaBar = nullptr;   // StamiaBar (its x scale is the stamina share)
  platform::Node* staminaText = nullptr;  // te
  platform::Node* drink = nullptr;
  platform::Node* drinkCount = nullptr;  // İcecekSayisi
  platform::Node* pause = nullptr;
  platform::Node* restart = nullptr;
  platform::Node* pausePanel = nullptr;  // PausePanel
  platform::Node* resume = nullptr;
};

// Builds the riding screen as a root of `scene` (named "RidingCanvas", tagged "canvas") and
// sets the scene values of `controls`; `bike` (may be null) takes the restart button.
RidingHud buildRidingHud(platform::Scene& scene, riding::keyboardControls& controls, riding::KelboTest* bike);

// The pause panel's resume button until the level's own pause-panel actions exist: time
// runs again at scale 1 and the panel hides.
class HudResume : public platform::Behaviour {
 public:
  platform::Node* panel = nullptr;  // the pause panel to hide
  void Resume();
  const char* typeName() const override { return "HudResume"; }
};

// Tilt steering without a tilt sensor (a desktop): the keyboard's "Horizontal" axis becomes
// the virtual device's lateral acceleration, so Left/Right steer in tilt mode too. Does
// nothing once the input reports a real sensor. Written late in the frame, read by the
// riding input in the next one.
class KeyboardTilt : public platform::Behaviour {
 public:
  float gPerUnit = 1;  // g of lateral acceleration per unit of the axis, 0..1
  // The pedal and brake keys belong to the on-screen controls here: they leave the
  // keyboard's "Vertical" axis (which would pitch the bicycle too) while this screen is up.
  void awake() override;
  void onDestroy() override;
  void lateUpdate() override;
  const char* typeName() const override { return "KeyboardTilt"; }
};

}  // namespace scenes
