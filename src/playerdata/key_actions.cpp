/*
 * Builds the table of rebindable actions and answers questions about it. One filling routine
 * serves both the input's live map and a constant fallback table, so the two start from the same
 * defaults. Installing fills the live map first and then lays stored keys over it, and storing
 * writes that map back under the same kind of keys. The held, down and text queries go through
 * actionKeys, which picks the table to read.
 */
#include "playerdata/key_actions.h"

#include "platform/input/input.h"
#include "platform/prefs/prefs.h"

namespace playerdata {

using platform::Key;

namespace {

void fillTable(platform::KeyBindings& b) {
  b.add(action::pedal, "riding", "info.pedal", {Key::UpArrow, Key::W});
  b.add(action::brake, "riding", "info.brake", {Key::DownArrow, Key::S});
  b.add(action::steerLeft, "riding", "info.steerLeft", {Key::LeftArrow, Key::A});
  b.add(action::steerRight, "riding", "info.steerRight", {Key::RightArrow, Key::D});
  b.add(action::handBrake, "riding", "info.handbrake", {Key::Space, Key::None});
  b.add(action::pause, "riding", "info.pause", {Key::Escape, Key::None});
  b.add(action::restart, "riding", "info.restart", {Key::R, Key::None});
  b.add(action::slowMotion, "riding", "info.slow", {Key::Q, Key::None});
  b.add(action::mainMenu, "riding", "info.menu", {Key::Backspace, Key::None});
  // The menu group reuses riding keys: Up is both pedal and menuPrevious, Escape both pause and
  // menuCancel. A shared key is therefore normal across groups.
  b.add(action::menuPrevious, "menu", "info.menuPrevious", {Key::UpArrow, Key::LeftArrow});
  b.add(action::menuNext, "menu", "info.menuNext", {Key::DownArrow, Key::RightArrow});
  b.add(action::menuSubmit, "menu", "info.menuSubmit", {Key::Return, Key::None});
  b.add(action::menuCancel, "menu", "info.menuCancel", {Key::Escape, Key::None});
}

// Built once, on the first call, and constant afterwards, so rebinding the input's map never
// alters these defaults.
const platform::KeyBindings& defaultTable() {
  static const platform::KeyBindings table = [] {
    platform::KeyBindings b;
    fillTable(b);
    return b;
  }();
  return table;
}

}  // namespace

void installKeyActions(platform::Input& input, const platform::Prefs* prefs) {
  platform::KeyBindings& b = input.bindings();
  fillTable(b);
  // Must come after fillTable, so that stored keys replace defaults and not the reverse.
  if (prefs)
    b.load([prefs](const std::string& key) -> std::optional<int> {
      // An absent key reads as 0 through getInt, so only hasKey can tell "nothing stored" from a
      // stored 0.
      if (!prefs->hasKey(key)) return std::nullopt;
      return prefs->getInt(key);
    });
  input.tieAxis("Horizontal", action::steerLeft, action::steerRight);
  // "Reset" goes to mainMenu (Backspace by default), not to restart (R).
  input.tieButton("Reset", action::mainMenu);
  input.tieButton("Jump", action::handBrake);
  input.tieButton("Submit", action::menuSubmit);
  input.tieButton("Cancel", action::menuCancel);
}

void storeKeyActions(const platform::Input& input, platform::Prefs& prefs) {
  // Lives until the function returns, so each setInt made by the callback falls inside the one
  // transaction.
  platform::Prefs::Transaction group(prefs);
  input.bindings().store([&](const std::string& key, int value) { prefs.setInt(key, value); });
}

std::vector<Key> actionKeys(const platform::Input& input, const char* actionId) {
  // The choice is made per action, not per table: one missing id falls back alone while the others
  // still come from the input's map.
  const platform::KeyBindings& b = input.bindings().find(actionId) ? input.bindings() : defaultTable();
  return b.keys(actionId);
}

bool actionHeld(const platform::Input& input, const char* actionId) {
  for (Key k : actionKeys(input, actionId))
    if (input.getKey(k)) return true;
  return false;
}

bool actionDown(const platform::Input& input, const char* actionId) {
  for (Key k : actionKeys(input, actionId))
    if (input.getKeyDown(k)) return true;
  return false;
}

std::string keysText(const platform::Input& input, const char* actionId) {
  std::string out;
  for (Key k : actionKeys(input, actionId)) {
    if (!out.empty()) out += "  ";
    // The arrows, Escape and Backspace as the keycaps show them, so that a row stays short.
    switch (k) {
      case Key::UpArrow: out += "\u2191"; break;
      case Key::DownArrow: out += "\u2193"; break;
      case Key::LeftArrow: out += "\u2190"; break;
      case Key::RightArrow: out += "\u2192"; break;
      case Key::Escape: out += "Esc"; break;
      case Key::Backspace: out += "\u232B"; break;
      default: out += platform::keyName(k);
    }
  }
  return out.empty() ? "-" : out;
}

}  // namespace playerdata
