/*
 * Holds the input state of the current frame and merges several sources per virtual axis and
 * button. Backends write raw state through the setters; beginFrame then derives the keyboard's
 * axis and button values from the held keys and works out the button edges. Key and pointer edges
 * are set by the feeding calls themselves and last until the next beginFrame, so feeding belongs
 * after it. Virtual buttons, and axes driven by keys, follow a key change only at the next
 * beginFrame.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

Input::Input() { resetAxisKeys(); }

// Tied axes get a copy of the keys bound at this moment, so a later rebinding reaches them only
// through another call. Only the negative action's name decides whether an axis counts as tied.
void Input::resetAxisKeys() {
  axisKeys_[kHorizontal] = {{Key::LeftArrow, Key::A}, {Key::RightArrow, Key::D}};
  axisKeys_[kVertical] = {{Key::DownArrow, Key::S}, {Key::UpArrow, Key::W}};
  for (size_t a = 0; a < kAxisCount; ++a)
    if (!axisActions_[a][0].empty())
      axisKeys_[a] = {bindings_.keys(axisActions_[a][0]), bindings_.keys(axisActions_[a][1])};
  keyResponse_.fill(KeyResponse{});
}

// A negative rate becomes 0, which freezes the axis where it stands, except that reversing
// direction still snaps it to 0.
void Input::setAxisKeyResponse(std::string_view axis, float unitsPerSecond, float limit) {
  int a = axisIndex(axis);
  if (a < 0 || !std::isfinite(unitsPerSecond) || !std::isfinite(limit)) return;
  keyResponse_[size_t(a)] = {std::max(unitsPerSecond, 0.0f), std::clamp(limit, 0.0f, 1.0f)};
}

void Input::setAxisKeys(std::string_view axis, std::vector<Key> negative, std::vector<Key> positive) {
  int a = axisIndex(axis);
  if (a < 0) return;
  // The ramped value is cleared as well, so travel built up with the old keys does not linger.
  axisKeys_[size_t(a)] = {std::move(negative), std::move(positive)};
  axes_[size_t(a)][size_t(AxisSource::Keyboard)] = 0;
}

void Input::tieAxis(std::string_view axis, std::string negativeAction, std::string positiveAction) {
  const int a = axisIndex(axis);
  if (a < 0) return;
  axisActions_[size_t(a)] = {std::move(negativeAction), std::move(positiveAction)};
  // Rebuilds both axes, so keys and responses set by hand on either are dropped.
  resetAxisKeys();
}

void Input::tieButton(std::string_view button, std::string action) {
  const int b = buttonIndex(button);
  if (b >= 0) buttonActions_[size_t(b)] = std::move(action);
}

int Input::axisIndex(std::string_view name) {
  if (name == "Horizontal") return kHorizontal;
  if (name == "Vertical") return kVertical;
  return -1;
}

int Input::buttonIndex(std::string_view name) {
  if (name == "Reset") return kReset;
  if (name == "Jump") return kJump;
  if (name == "Submit") return kSubmit;
  if (name == "Cancel") return kCancel;
  return -1;
}

float Input::getAxis(std::string_view name) const {
  int a = axisIndex(name);
  if (a < 0) return 0;
  float best = 0;
  // Magnitude decides and the sign is kept: keyboard 0.4 against gamepad -0.7 gives -0.7. On equal
  // magnitude the earlier AxisSource wins.
  for (float v : axes_[size_t(a)])
    if (std::fabs(v) > std::fabs(best)) best = v;
  return std::clamp(best, -1.0f, 1.0f);
}

float Input::getAxis(std::string_view name, AxisSource source) const {
  int a = axisIndex(name);
  if (a < 0 || size_t(source) >= size_t(AxisSource::Count)) return 0;
  return std::clamp(axes_[size_t(a)][size_t(source)], -1.0f, 1.0f);
}

bool Input::getButton(std::string_view name) const {
  int b = buttonIndex(name);
  return b >= 0 && buttonHeld_[size_t(b)];
}
bool Input::getButtonDown(std::string_view name) const {
  int b = buttonIndex(name);
  return b >= 0 && buttonDown_[size_t(b)];
}
bool Input::getButtonUp(std::string_view name) const {
  int b = buttonIndex(name);
  return b >= 0 && buttonUp_[size_t(b)];
}

void Input::beginFrame(float dt) {
  down_.fill(false);
  up_.fill(false);
  keyEdge_ = false;
  buttonDown_.fill(false);
  buttonUp_.fill(false);
  // Released pointers stay listed for the frame of their release so readers can see it, and are
  // dropped here.
  std::erase_if(pointers_, [](const Pointer& p) { return !p.down; });
  for (auto& p : pointers_) p.pressedThisFrame = p.releasedThisFrame = false;

  // Keyboard axes: ramp towards the held direction (3/s to full travel unless the axis's
  // response says otherwise), back to 0 at the same rate, and snap to 0 when the direction
  // reverses, as the usual engine's keyboard axes do.
  auto ramp = [&](float& v, bool neg, bool pos, const KeyResponse& r) {
    float target = (pos && !neg) ? r.limit : ((neg && !pos) ? -r.limit : 0.0f);
    // With rate 3 and dt 0.02 a step is 0.06: at 0.5 with the opposite key held, the value drops
    // to 0 and ends this frame at -0.06.
    if (target != 0 && v != 0 && (target > 0) != (v > 0)) v = 0;
    float step = r.rate * dt;
    if (std::fabs(target - v) <= step)
      v = target;
    else
      v += target > v ? step : -step;
  };
  auto anyHeld = [&](const std::vector<Key>& keys) {
    return std::any_of(keys.begin(), keys.end(), [&](Key k) { return getKey(k); });
  };
  for (size_t a = 0; a < kAxisCount; ++a)
    ramp(axes_[a][size_t(AxisSource::Keyboard)], anyHeld(axisKeys_[a].negative), anyHeld(axisKeys_[a].positive),
         keyResponse_[a]);

  // Virtual buttons from their keys.
  const Key builtIn[kButtonCount] = {Key::Backspace, Key::Space, Key::Return, Key::Escape};
  // The order of builtIn must match the Button enum, which indexes it.
  for (size_t b = 0; b < kButtonCount; ++b)
    buttons_[b][size_t(AxisSource::Keyboard)] =
        buttonActions_[b].empty() ? getKey(builtIn[b]) : anyHeld(bindings_.keys(buttonActions_[b]));
  // Edges come from all sources combined: pressing Space while the gamepad already holds Jump
  // gives no second press. buttonHeld_ must keep last frame's state until both edges are computed.
  for (size_t b = 0; b < kButtonCount; ++b) {
    bool now = std::any_of(buttons_[b].begin(), buttons_[b].end(), [](bool x) { return x; });
    buttonDown_[b] = now && !buttonHeld_[b];
    buttonUp_[b] = !now && buttonHeld_[b];
    buttonHeld_[b] = now;
  }
}

void Input::setKey(Key k, bool held) {
  size_t i = idx(k);
  // Repeats of the same state make no new edge. A press and release within one frame leaves both
  // edges set.
  if (i == 0 || held_[i] == held) return;
  held_[i] = held;
  keyEdge_ = true;
  if (held)
    down_[i] = true;
  else
    up_[i] = true;
}

void Input::consumeKey(Key k) {
  const size_t i = idx(k);
  if (i == 0) return;
  // With held_ cleared, the key's later physical release matches the stored state and produces no
  // up edge.
  held_[i] = down_[i] = up_[i] = false;
}

void Input::setAxis(std::string_view name, AxisSource source, float value) {
  int a = axisIndex(name);
  if (a < 0 || !std::isfinite(value)) return;
  axes_[size_t(a)][size_t(source)] = std::clamp(value, -1.0f, 1.0f);
}

void Input::setButton(std::string_view name, AxisSource source, bool held) {
  int b = buttonIndex(name);
  if (b < 0) return;
  buttons_[size_t(b)][size_t(source)] = held;
}

void Input::pointerDown(int id, Vec2 position) {
  auto it = std::find_if(pointers_.begin(), pointers_.end(), [&](auto& p) { return p.id == id; });
  if (it == pointers_.end()) {
    pointers_.push_back(Pointer{id, position, true, true, false});
  } else {
    it->position = position;
    it->down = true;
    it->pressedThisFrame = true;
  }
  mousePosition_ = position;
}

void Input::pointerMove(int id, Vec2 position) {
  for (auto& p : pointers_)
    if (p.id == id) p.position = position;
  // Pointer 0 updates the position even with nothing pressed, so hovering is tracked.
  if (id == 0 || !pointers_.empty()) mousePosition_ = position;
}

void Input::pointerUp(int id, Vec2 position) {
  for (auto& p : pointers_)
    if (p.id == id) {
      p.position = position;
      p.down = false;
      p.releasedThisFrame = true;
    }
  mousePosition_ = position;
}

void Input::releaseAll() {
  // Going through setKey gives each held key its up edge.
  for (size_t i = 0; i < held_.size(); ++i) setKey(Key(i), false);
  // What a script holds is no hand on a device: it stays.
  constexpr size_t kScript = size_t(AxisSource::Script);
  for (auto& a : axes_)
    for (size_t s = 0; s < a.size(); ++s)
      if (s != kScript) a[s] = 0;
  for (auto& b : buttons_)
    for (size_t s = 0; s < b.size(); ++s)
      if (s != kScript) b[s] = false;
  for (auto& p : pointers_)
    if (p.down) p.down = false, p.releasedThisFrame = true;
}

}  // namespace platform
