#include "riding/control_mode_pickers.h"

#include "platform/core/node.h"
#include "platform/prefs/prefs.h"
#include "playerdata/pref_keys.h"
#include "riding/keyboard_controls.h"
#include "riding/presentation.h"

namespace riding {

namespace keys = playerdata::keys;

namespace {

// Creation of a mode label: white when its mode is the stored one.
void showIfSelected(platform::Behaviour& label, ControlMode mode) {
  if (label.prefs().getInt(keys::kontrol) == int(mode)) setTextColor(&label.node(), kSelectedLabel);
}

// Tap on a mode label: click, grey the other two, whiten this one, store the mode.
void select(platform::Behaviour& label, platform::Node* other1, platform::Node* other2, ControlMode mode) {
  playSound(&label.node());
  setTextColor(other1, kUnselectedLabel);
  setTextColor(other2, kUnselectedLabel);
  setTextColor(&label.node(), kSelectedLabel);
  label.prefs().setInt(keys::kontrol, int(mode));
}

}  // namespace

void choose::pick(int mode) {
  prefs().setInt(keys::kontrol, mode);
  if (Panel) Panel->setActive(false);
}
void choose::button() { pick(int(ControlMode::Buttons)); }
void choose::joy() { pick(int(ControlMode::Joystick)); }
void choose::accelo() { pick(int(ControlMode::Tilt)); }

void buttonn::awake() { showIfSelected(*this, ControlMode::Buttons); }
void buttonn::onTap() { select(*this, tilt, button1, ControlMode::Buttons); }

void aceloo::awake() { showIfSelected(*this, ControlMode::Tilt); }
void aceloo::onTap() { select(*this, button, button1, ControlMode::Tilt); }

void JoyStickk::awake() { showIfSelected(*this, ControlMode::Joystick); }
void JoyStickk::onTap() { select(*this, button, button1, ControlMode::Joystick); }

}  // namespace riding
