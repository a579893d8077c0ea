#pragma once
// The riding input behaviour on "gameScenario": the press and release handlers of the
// on-screen controls, the per-frame input update (pitch torques, steering, stamina, keys),
// the drink, pause and menu actions, and the control mode read from "kontrol" at level start.

#include <string>

#include "platform/core/component.h"
#include "riding/control_hub.h"

namespace platform {
class Node;
}

namespace riding {

// The control modes stored in "kontrol".
enum class ControlMode { Buttons = 0, Tilt = 1, Joystick = 2 };

class keyboardControls : public platform::Behaviour {
 public:
  // Scene references.
  platform::Ref<controlHub> outsideControls;   // found on "gameScenario" at creation
  platform::Ref<platform::Node> bike;          // the bicycle body: pitch torques go to its rigid body
  platform::Ref<platform::Node> kalk;          // its right axis is the pitch torque axis
  platform::Ref<platform::Node> SagBut;        // steer-right button
  platform::Ref<platform::Node> SolBut;        // steer-left button
  platform::Ref<platform::Node> YukariBut;     // pull-up button
  platform::Ref<platform::Node> AsagiBut;      // push-down button
  platform::Ref<platform::Node> JoyStick;      // on-screen joystick (feeds the virtual axes)
  platform::Ref<platform::Node> StamiaBar;     // x scale shows Stamia / eski
  platform::Ref<platform::Node> te;            // text: stamina percentage
  platform::Ref<platform::Node> İcecekSayisi;  // text: "x" + drinks held
  platform::Ref<platform::Node> a;             // Change() swaps a and b ...
  platform::Ref<platform::Node> b;
  platform::Ref<platform::Node> c;  // ... and moves c to ilkHal
  platform::Ref<platform::Node> ilkHal;
  platform::Ref<platform::Node> PausePanel;

  // Held on-screen buttons.
  bool sol = false, sag = false;       // steer left / right
  bool yukari = false, asagi = false;  // pull up / push down
  // Mode flags from "kontrol".
  bool joy = false;     // joystick: steering from the virtual axis "Horizontal"
  bool Accelo = false;  // tilt: steering from the device's lateral acceleration
  // Stamina, seconds of pedalling left (0..eski), and the full budget.
  float Stamia = 8;
  float eski = 8;

  // Run timer: the time of the run in seconds, counted from the countdown's go while
  // Baslaaa is set (the finish line clears it), and its text in zaman.
  float Timer = 0;
  bool Baslaaa = true;
  platform::Ref<platform::Node> zaman;   // text: the run time as minutes:seconds:hundredths
  std::string dk, saniye, salise;    // the parts of the last time text
  platform::Ref<platform::Node> Canvas;  // the riding canvas that carries the countdown

  // Torque of the pitch controls, N m.
  static constexpr float kPitchTorque = 750;
  // Steering button ramp, units of Horizontal per second (full lock in 0.5 s).
  static constexpr float kSteerRate = 2;
  // Stamina recovery, seconds of stamina per second of not pedalling.
  static constexpr float kRecoveryRate = 0.25f;

  // On-screen control handlers.
  void ileri();
  void ileriKalk();
  void Geri();
  void GeriKalk();
  void Sol();
  void SolKalk();
  void Sag();
  void SagKalk();
  void Yukari();
  void yukariKalk();
  void Asagi();
  void AsagiKalk();
  void icecek();
  void Pausee();
  void MainMenu();
  void Change();

  void awake() override;
  void update() override;
  void lateUpdate() override;
  const char* typeName() const override { return "keyboardControls"; }
  // The run timer, its flag, the stamina and the checkpoint the run would restart from.
  void dump(nlohmann::json& out) const override;

 private:
  void applyControlMode(int kontrol);
  void showDrinkCount();
  // The run timer's step of the frame (after the pitch torques, before the steering).
  void runTimerStep(float dt);
};

}  // namespace riding
