#include "level/resettt.h"

#include "level/finish.h"
#include "level/scene_numbers.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "playerdata/pref_keys.h"
#include "riding/keyboard_controls.h"

namespace level {

// A reload starts the level at its start: the checkpoint of the run it ends is not carried in.
void resettt::Reserr() {
  prefs().setInt(playerdata::keys::check, 0);
  scenes().loadScene(scenes().activeSceneIndex());
  time().setTimeScale(1);
}

// Restarts the run without reloading the scene. The finish line keeps its state until finisSifirla
// arms it again.
void resettt::PlayerRes() {
  prefs().setInt(playerdata::keys::check, 0);
  if (PuasePanel) PuasePanel->setActive(false);
  if (GameScenerio)
    if (auto* kc = GameScenerio->getComponent<riding::keyboardControls>()) {
      kc->Timer = 0;
      kc->Baslaaa = true;
    }
  time().setTimeScale(1);
}

void resettt::finisSifirla() {
  if (finis)
    if (auto* f = finis->getComponent<finish>()) f->once = true;
}

void resettt::Play() {
  if (PuasePanel) PuasePanel->setActive(false);
  time().setTimeScale(1);
}

void resettt::MainMenu() {
  if (!once) return;
  time().setTimeScale(1);
  scenes().loadScene(kMainMenuScene);
  once = false;
}

void resettt::update() {
  // Also back at full speed from a pause or slow motion, which loading the menu alone keeps.
  if (input().getButtonDown("Reset")) MainMenu();
}

}  // namespace level
