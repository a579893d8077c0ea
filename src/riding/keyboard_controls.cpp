/*
 * Pedal handlers write Vertical into the shared input record at once, while steering and pitch
 * handlers only set held flags that the frame update turns into steering and torque. The update's
 * order matters: stamina is charged against the pedal value the handlers left, exhaustion may then
 * zero it, and the keys come last, so they override both. Stamia and eski link the update, the
 * drink action and the percentage text. awake has to run first, since it fixes the full budget and
 * finds the record.
 */
#include "riding/keyboard_controls.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs.h"
#include "playerdata/pref_keys.h"
#include "riding/countdown_go.h"
#include "riding/presentation.h"
#include "riding/time_text.h"

namespace riding {

namespace keys = playerdata::keys;
using platform::mathf::clamp;
using platform::mathf::moveTowards;

namespace {
constexpr int kOnlineRaceScene = 22;
void hide(platform::Node* n) {
  if (n) n->setActive(false);
}
}  // namespace

void keyboardControls::ileri() {
  if (outsideControls) outsideControls->Vertical = 1;
}
void keyboardControls::ileriKalk() {
  if (outsideControls) outsideControls->Vertical = 0;
}
void keyboardControls::Geri() {
  // A negative pedal does not count as pedalling in the stamina step, so stamina recovers while
  // this is held.
  if (outsideControls) outsideControls->Vertical = -0.3f;
}
void keyboardControls::GeriKalk() {
  if (outsideControls) outsideControls->Vertical = 0;
}
void keyboardControls::Sol() { sol = true; }
void keyboardControls::SolKalk() { sol = false; }
void keyboardControls::Sag() { sag = true; }
void keyboardControls::SagKalk() { sag = false; }
void keyboardControls::Yukari() { yukari = true; }
void keyboardControls::yukariKalk() { yukari = false; }
void keyboardControls::Asagi() { asagi = true; }
void keyboardControls::AsagiKalk() { asagi = false; }

void keyboardControls::awake() {
  Stamia = 8;
  applyControlMode(prefs().getInt(keys::kontrol));
  // Taken after Stamia is set, so the full budget is 8 whatever value the scene held.
  eski = Stamia;
  if (platform::Node* g = engine().find("gameScenario")) outsideControls = g->getComponent<controlHub>();
  showDrinkCount();
}

// Only joystick mode also hides the two pitch buttons. Steering and pitch buttons hidden here are
// not shown again by another mode.
void keyboardControls::applyControlMode(int kontrol) {
  switch (kontrol) {
    case int(ControlMode::Buttons):
      joy = false;
      Accelo = false;
      hide(JoyStick);
      break;
    case int(ControlMode::Tilt):
      joy = false;
      Accelo = true;
      hide(SagBut);
      hide(SolBut);
      hide(JoyStick);
      break;
    case int(ControlMode::Joystick):
      joy = true;
      Accelo = false;
      hide(SagBut);
      hide(SolBut);
      hide(YukariBut);
      hide(AsagiBut);
      if (JoyStick) JoyStick->setActive(true);
      break;
    default:  // unknown modes steer with the buttons and hide nothing
      joy = false;
      Accelo = false;
      break;
  }
}

void keyboardControls::update() {
  platform::Input& in = input();
  const float dt = time().deltaTime();
  platform::RigidBody* body = bike ? bike->getComponent<platform::RigidBody>() : nullptr;
  const platform::Vec3 pitchAxis = kalk ? kalk->right() : platform::Vec3::right();

  // 1-2. Pitch torques, added once per frame (they act on the next physics step).
  const float axisV = in.getAxis("Vertical");
  // Axis values within 0.2 of zero are ignored. This torque adds to the button torque below: a
  // full axis plus a held pull-up button gives 1500 N m.
  if (body && (axisV > 0.2f || axisV < -0.2f)) body->addTorque(pitchAxis * kPitchTorque * axisV);
  if (body) {
    // Pull-up wins when both buttons are held.
    if (yukari)
      body->addTorque(pitchAxis * kPitchTorque);
    else if (asagi)
      body->addTorque(-pitchAxis * kPitchTorque);
  }

  // 3. Run timer.
  runTimerStep(dt);

  // Steps 4 to 6 read or write the input record; without one (a scene with no controlHub on
  // "gameScenario") the rest still runs: the stamina bar and the menu key.
  controlHub* hub = outsideControls;

  // 4. Steering. A tilt reading that is not a number steers straight rather than reaching the
  // front wheel.
  if (hub) {
    if (Accelo) {
      hub->Horizontal = clamp(inputValue(in.acceleration().x), -1, 1);
    } else if (joy) {
      hub->Horizontal = in.getAxis("Horizontal");
    } else {
      // Left wins when both buttons are held; with neither held, the steering ramps back to the
      // centre.
      const float target = sol ? -1.0f : (sag ? 1.0f : 0.0f);
      // A 0.02 s frame moves the value by at most 0.04, so going from full left to full right
      // takes one second.
      hub->Horizontal = moveTowards(inputValue(hub->Horizontal), target, kSteerRate * dt);
    }
  }

  // 5. Stamina. Exhaustion forces the pedal to 0; it stays there until a new press.
  const float pedal = hub ? inputValue(hub->Vertical) : 0;
  // Pedalling costs one second of stamina per second and rest returns a quarter of that, so the 8
  // s budget needs 32 s to refill from empty.
  if (Stamia > 0) {
    if (pedal > 0)
      Stamia -= dt;
    else if (Stamia < eski)
      Stamia += kRecoveryRate * dt;
  } else {
    platform::Node* exhausted = node().child(0);
    // The check keeps the sound from restarting if stamina is still at zero on a following frame.
    if (!soundPlaying(exhausted)) playSound(exhausted);
    if (hub) hub->Vertical = 0;
    if (Stamia < eski) Stamia += kRecoveryRate * dt;
  }
  // Draining can overshoot below zero; clamping to exactly 0 makes the next frame take the
  // exhausted branch.
  Stamia = clamp(Stamia, 0, eski);
  // A zero budget shows an empty bar instead of dividing by zero.
  if (StamiaBar) StamiaBar->setLocalScale({eski > 0 ? Stamia / eski : 0, 1, 1});

  // 6. Keys.
  if (hub && in.getKey(platform::Key::Alpha2)) hub->Vertical = 1;
  if (in.getButtonDown("Reset")) scenes().loadScene(0);
  // Rewritten every frame, so a request set elsewhere lasts only until this line next runs, unless
  // L is held.
  if (hub) hub->restartBike = in.getKey(platform::Key::L);
}

// Time advances only after the countdown's go and while Baslaaa is set; without a countdown it
// stands still. The text is refreshed either way.
void keyboardControls::runTimerStep(float dt) {
  const CountdownGo* countdown = Canvas ? Canvas->getComponent<CountdownGo>() : nullptr;
  if (countdown && countdown->reachedGo() && Baslaaa) Timer += dt;
  const TimeText t = timeText(Timer);
  dk = t.dk;
  saniye = t.saniye;
  salise = t.salise;
  setText(zaman, t.text());
}

void keyboardControls::lateUpdate() {
  const float share = eski > 0 ? Stamia / eski * 100 : 0;
  // The cast drops the fraction, so 7.99 of 8 seconds shows as 99.
  setText(te, std::to_string(int(share)));
}

void keyboardControls::dump(nlohmann::json& out) const {
  out["Timer"] = Timer;
  out["Baslaaa"] = Baslaaa;
  out["Stamia"] = Stamia;
  out["check"] = prefs().getInt(keys::check);
}

void keyboardControls::showDrinkCount() { setText(İcecekSayisi, "x" + std::to_string(prefs().getInt(keys::icecek))); }

// A drink refills stamina completely and is used up even when stamina is already full. With none
// held, only the count text is refreshed.
void keyboardControls::icecek() {
  const int drinks = prefs().getInt(keys::icecek);
  if (drinks > 0) {
    Stamia = eski;
    prefs().setInt(keys::icecek, drinks - 1);
    playSound(&node());
  }
  showDrinkCount();
}

void keyboardControls::Pausee() {
  if (PausePanel) PausePanel->setActive(true);
  // In scene 22 the panel opens but time keeps running.
  if (scenes().activeSceneIndex() != kOnlineRaceScene) time().setTimeScale(0);
}

void keyboardControls::MainMenu() { scenes().loadScene(0); }

void keyboardControls::Change() {
  // The choice follows whether a is really visible, so an a under an inactive parent counts as
  // hidden and b is switched off. c returns to ilkHal in both cases.
  if (a && a->activeInHierarchy()) {
    if (b) b->setActive(true);
    a->setActive(false);
  } else {
    if (a) a->setActive(true);
    if (b) b->setActive(false);
  }
  if (c && ilkHal) c->setPosition(ilkHal->position());
}

}  // namespace riding
