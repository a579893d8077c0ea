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
//   top left      stamina bar with its word under it, percentage, drink button and count
//   top right     restart, pause
//   bottom left   steer left / right buttons, or the joystick in their place
//   bottom right  brake, pedal; push-down and pull-up above them

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/input/input.h"

namespace platform {
class Node;
class OnScreenJoystick;
class PressableControl;
class Scene;
}  // namespace platform
namespace riding {
class KelboTest;
class keyboardControls;
}  // namespace riding

namespace scenes {

// The nodes of one riding screen.
struct RidingHud {
  platform::Ref<platform::Node> canvas;
  platform::Ref<platform::Node> pedal;
  platform::Ref<platform::Node> brake;
  platform::Ref<platform::Node> left;         // SolBut
  platform::Ref<platform::Node> right;        // SagBut
  platform::Ref<platform::Node> pullUp;       // YukariBut
  platform::Ref<platform::Node> pushDown;     // AsagiBut
  platform::Ref<platform::Node> joystick;     // JoyStick
  platform::Ref<platform::Node> staminaBar;   // StamiaBar (its x scale is the stamina share)
  platform::Ref<platform::Node> staminaText;  // te
  platform::Ref<platform::Node> drink;
  platform::Ref<platform::Node> drinkCount;  // İcecekSayisi
  platform::Ref<platform::Node> pause;
  platform::Ref<platform::Node> restart;
  platform::Ref<platform::Node> pausePanel;  // PausePanel
  platform::Ref<platform::Node> resume;
  platform::Ref<platform::Node> staminaIcon;
  platform::Ref<platform::Node> staminaLabel;  // the word "Stamina" under the bar
};

// Builds the riding screen as a root of `scene` (named "RidingCanvas", tagged "canvas") and
// sets the scene values of `controls`; `bike` (may be null) takes the restart button.
RidingHud buildRidingHud(platform::Scene& scene, riding::keyboardControls& controls, riding::KelboTest* bike);

// The pause panel's resume button until the level's own pause-panel actions exist: time
// runs again at scale 1 and the panel hides.
class HudResume : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> panel;  // the pause panel to hide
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

// The steering keys (Left/A, Right/D, and the pad's D-pad through them) narrowed by the
// bicycle's speed: at walking pace a key reaches full lock as the on-screen buttons do; at
// 50 km/h it ramps slower and stops at a fraction of the lock, so that a short tap nudges
// the line instead of throwing the bicycle off the track. The keys drive the keyboard's
// "Horizontal" axis with that response (the joystick and tilt modes read it); in buttons
// mode the steering buttons are pressed and let go, as a finger would, so that the input
// record's steering follows the same axis value. Touches, the tilt sensor and the gamepad's
// stick are not shaped.
class KeySteering : public platform::Behaviour {
 public:
  platform::Ref<riding::keyboardControls> controls;
  platform::Ref<platform::PressableControl> left;   // SolBut's control
  platform::Ref<platform::PressableControl> right;  // SagBut's control

  // Response of the keys by speed: full lock and `kSlowRate` up to kSlowKmh, then a straight
  // line to kFastShare of the lock and kFastRate at kFastKmh, held beyond it.
  static constexpr float kSlowKmh = 10, kFastKmh = 50;
  static constexpr float kFastShare = 0.65f;  // of full lock at 50 km/h
  static constexpr float kSlowRate = 3;       // units of Horizontal per second
  static constexpr float kFastRate = 0.8f;
  // The keys' largest steering (0..1) and their ramp rate (per second) at `kmh`.
  static float shareAt(float kmh);
  static float rateAt(float kmh);

  void update() override;
  void onDestroy() override;
  const char* typeName() const override { return "KeySteering"; }

 private:
  platform::Key held_ = platform::Key::None;  // the key this behaviour holds a button with
};

// The on-screen joystick's knob shows the axes while no finger drags it, so that steering
// from the keys or the pad is seen where the thumb would be.
class KnobFollowsAxes : public platform::Behaviour {
 public:
  platform::Ref<platform::OnScreenJoystick> joystick;
  void lateUpdate() override;
  const char* typeName() const override { return "KnobFollowsAxes"; }
};

// The on-screen riding controls fade out once the player rides with keys or a gamepad, and
// come back at the first touch or click. They stay where they are and keep answering to
// their keys while invisible.
class ControlsFade : public platform::Behaviour {
 public:
  std::vector<platform::Ref<platform::Node>> controls;  // faded with everything drawn in them
  // Parts of the controls that show the steering (the joystick's knob, which follows the
  // keys): they fade only down to `indicatorShare` of their alpha, so the player still sees
  // the knob move.
  std::vector<platform::Ref<platform::Node>> indicators;
  float indicatorShare = 0.6f;
  float fadeSeconds = 0.4f;  // s of real time from shown to gone and back
  float alpha() const { return alpha_; }
  bool hidden() const { return target_ == 0; }

  void start() override;
  void update() override;
  const char* typeName() const override { return "ControlsFade"; }
  void dump(nlohmann::json& out) const override;

 private:
  struct Tinted {
    platform::Ref<platform::Component> owner;  // the image or text whose colour this is
    platform::Color* color;
    float alpha;  // the drawn alpha when fully shown
    float floor;  // share of it kept when faded out
  };
  std::vector<Tinted> tinted_;
  float alpha_ = 1, target_ = 1;
};

}  // namespace scenes
