/*
 * Merges pointers and keys into one pressed state and runs handlers when that state flips. Each
 * change to the holder lists records pressed() first and hands it to changed(), which compares it
 * with the new state.
 */
#include "platform/ui/pressable_control.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace platform {

void PressableControl::dump(nlohmann::json& out) const {
  out["pressed"] = pressed();
  out["interactable"] = interactable;
  std::vector<int> k;
  for (Key key : keys) k.push_back(int(key));
  out["keys"] = k;
}

bool PressableControl::heldBy(int pointerId) const {
  return std::find(pointers_.begin(), pointers_.end(), pointerId) != pointers_.end();
}

void PressableControl::changed(bool wasPressed) {
  // Pointer down runs onPress; a key joining it, then the pointer leaving, run nothing; the key
  // leaving runs onRelease.
  if (pressed() == wasPressed) return;
  // Copies: a handler may rebind the control's handlers.
  auto handlers = pressed() ? onPress : onRelease;
  for (auto& h : handlers)
    if (h) h();
}

void PressableControl::pointerDown(int pointerId) {
  if (!interactable || heldBy(pointerId)) return;
  const bool was = pressed();
  pointers_.push_back(pointerId);
  changed(was);
}

void PressableControl::pointerUp(int pointerId) {
  // Release does not depend on interactable, so a control disabled while held can still be let go.
  if (!heldBy(pointerId)) return;
  const bool was = pressed();
  std::erase(pointers_, pointerId);
  changed(was);
}

void PressableControl::keyDown(Key k) {
  if (!interactable || std::find(keysHeld_.begin(), keysHeld_.end(), k) != keysHeld_.end()) return;
  const bool was = pressed();
  keysHeld_.push_back(k);
  changed(was);
}

void PressableControl::keyUp(Key k) {
  if (std::find(keysHeld_.begin(), keysHeld_.end(), k) == keysHeld_.end()) return;
  const bool was = pressed();
  std::erase(keysHeld_, k);
  changed(was);
}

void PressableControl::releaseAll(bool notify) {
  const bool was = pressed();
  // Both lists are emptied before the handlers run, so they see the control as released.
  pointers_.clear();
  keysHeld_.clear();
  if (notify) changed(was);
}

void PressableControl::onEffectiveActiveChanged(bool active) {
  if (!active) releaseAll(!pendingDestroy());
}

}  // namespace platform
