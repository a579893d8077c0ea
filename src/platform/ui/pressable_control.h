#pragma once
// An on-screen button that reports press and release, as the riding controls need (the
// pedal pedals while held). It is held by any number of pointers (mouse, several touches)
// and by its bound keys at once: `onPress` runs when the first holder arrives and
// `onRelease` when the last one leaves. A pointer that pressed the control holds it until
// that pointer is released, wherever it moves. If the control stops being active while
// held, it is released (onRelease runs), so that nothing stays pressed behind a hidden
// button; when it is destroyed the holders are dropped without callbacks.

#include <functional>
#include <vector>

#include "platform/core/component.h"
#include "platform/input/input.h"

namespace platform {

class PressableControl : public Component {
 public:
  using Handler = std::function<void()>;
  std::vector<Handler> onPress;
  std::vector<Handler> onRelease;
  // Keys that press the control while held (e.g. UpArrow and W for the pedal).
  std::vector<Key> keys;
  // A control that is not interactable ignores new pointers and keys.
  bool interactable = true;

  const char* typeName() const override { return "PressableControl"; }
  void dump(nlohmann::json& out) const override;

  // Adds a press handler and, when given, a release handler (scene builders: pedal →
  // ileri / ileriKalk).
  void bind(Handler press, Handler release = {}) {
    if (press) onPress.push_back(std::move(press));
    if (release) onRelease.push_back(std::move(release));
  }

  bool pressed() const { return !pointers_.empty() || !keysHeld_.empty(); }
  int holders() const { return int(pointers_.size() + keysHeld_.size()); }
  bool heldBy(int pointerId) const;

  // Fed by the UI pass (tests may call them too). Repeated calls for one holder count once.
  void pointerDown(int pointerId);
  void pointerUp(int pointerId);
  void keyDown(Key k);
  void keyUp(Key k);
  // Drops every holder; with `notify`, runs onRelease if it was pressed.
  void releaseAll(bool notify);

  void onEffectiveActiveChanged(bool active) override;
  void onRemoved() override { releaseAll(false); }

 private:
  void changed(bool wasPressed);
  std::vector<int> pointers_;
  std::vector<Key> keysHeld_;
};

}  // namespace platform
