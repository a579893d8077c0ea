#pragma once
// Input state as the behaviours read it: keys, pointers (mouse and touches), the virtual
// axes "Horizontal" and "Vertical", the virtual buttons "Reset" and "Jump", and the
// device's acceleration. Backends (the SDL event pump, the on-screen joystick, the test
// scripts and the autopilot) write it through the feeding side; `beginFrame` turns this
// frame's presses and releases into the "down this frame" / "up this frame" edges.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/key_bindings.h"

namespace platform {

enum class Key : uint16_t {
  None = 0,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  Space,
  Return,
  Escape,
  Backspace,
  Tab,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};

// Where a virtual-axis value comes from. The axis reads the source of largest magnitude.
enum class AxisSource : uint8_t { Keyboard, Gamepad, OnScreen, Script, Count };

struct Pointer {
  int id = 0;         // 0 = mouse, touches from 1
  Vec2 position{};    // pixels, origin top left
  bool down = false;  // held
  bool pressedThisFrame = false;
  bool releasedThisFrame = false;
};

class Input {
 public:
  Input();

  // ---- reading (behaviours) ----
  bool getKey(Key k) const { return held_[idx(k)]; }
  bool getKeyDown(Key k) const { return down_[idx(k)]; }
  bool getKeyUp(Key k) const { return up_[idx(k)]; }
  // True when some key went down or up this frame.
  bool anyKeyEdge() const { return keyEdge_; }
  // "Horizontal" or "Vertical", -1..1 (keyboard values ramp as the usual engine's do:
  // 3 units per second towards the held direction, snapping through 0). Unknown: 0.
  float getAxis(std::string_view name) const;
  // One source's value of an axis (the keyboard's alone, say), -1..1. Unknown: 0.
  float getAxis(std::string_view name, AxisSource source) const;
  // "Reset" (key Backspace or gamepad Back), "Jump" (Space or gamepad A), and for menus
  // "Submit" (Return or gamepad A) and "Cancel" (Escape or gamepad B).
  bool getButton(std::string_view name) const;
  bool getButtonDown(std::string_view name) const;
  bool getButtonUp(std::string_view name) const;
  // Acceleration in units of g in device axes (x right, y up the screen, z out of it).
  // A device lying flat reads (0, 0, -1).
  Vec3 acceleration() const { return acceleration_; }
  bool hasAccelerometer() const { return hasAccelerometer_; }
  const std::vector<Pointer>& pointers() const { return pointers_; }
  // Mouse position in pixels (or the last touch).
  Vec2 mousePosition() const { return mousePosition_; }

  // ---- feeding (backends) ----
  // Starts a frame: clears last frame's edges, ramps keyboard axes by `dt` (unscaled s).
  void beginFrame(float dt);
  void setKey(Key k, bool held);
  // Takes a key away from everyone after the caller (a screen that holds the keyboard while it
  // is open): not held, no edge this frame.
  void consumeKey(Key k);
  void setAxis(std::string_view name, AxisSource source, float value);
  void setButton(std::string_view name, AxisSource source, bool held);
  // Which keys drive a keyboard axis ("Horizontal", "Vertical"): by default the arrows and
  // A/D, W/S, as the usual engine has them. A scene whose on-screen controls are bound to
  // those keys (the riding screen pedals with W and Up) takes them off the axis, so that
  // one key does not do two things. Restored by resetAxisKeys().
  void setAxisKeys(std::string_view axis, std::vector<Key> negative, std::vector<Key> positive);
  // How a keyboard axis answers its keys: it ramps at `unitsPerSecond` towards `limit`
  // (0..1) in the held direction, and back to 0 at the same rate. The default, 3 per second
  // to full travel, is restored by resetAxisKeys(). The riding screen narrows steering keys
  // with the bicycle's speed through this.
  void setAxisKeyResponse(std::string_view axis, float unitsPerSecond, float limit);
  void resetAxisKeys();
  // The game's rebindable actions. An axis or virtual button tied to actions takes its keys
  // from them (resetAxisKeys() and every frame's buttons read the map): "Horizontal" from
  // the steering actions, "Submit" from the menu's. Untied, they keep their built-in keys.
  KeyBindings& bindings() { return bindings_; }
  const KeyBindings& bindings() const { return bindings_; }
  void tieAxis(std::string_view axis, std::string negativeAction, std::string positiveAction);
  void tieButton(std::string_view button, std::string action);
  void setAcceleration(Vec3 g, bool fromSensor) {
    acceleration_ = g;
    hasAccelerometer_ = fromSensor;
  }
  void pointerDown(int id, Vec2 position);
  void pointerMove(int id, Vec2 position);
  void pointerUp(int id, Vec2 position);
  // Releases everything the player holds (focus lost, a gamepad gone): keys, pointers, the
  // gamepad's and the on-screen controls' axes and buttons. What AxisSource::Script sets
  // (the autopilot) stays: another window taking the focus must not steer a scripted ride.
  void releaseAll();

 private:
  static size_t idx(Key k) { return size_t(k) < size_t(Key::Count) ? size_t(k) : 0; }
  enum Axis { kHorizontal, kVertical, kAxisCount };
  enum Button { kReset, kJump, kSubmit, kCancel, kButtonCount };
  static int axisIndex(std::string_view name);
  static int buttonIndex(std::string_view name);

  std::array<bool, size_t(Key::Count)> held_{}, down_{}, up_{};
  bool keyEdge_ = false;
  std::array<std::array<float, size_t(AxisSource::Count)>, kAxisCount> axes_{};
  struct AxisKeys {
    std::vector<Key> negative, positive;
  };
  std::array<AxisKeys, kAxisCount> axisKeys_;
  KeyBindings bindings_;
  std::array<std::array<std::string, 2>, kAxisCount> axisActions_;  // negative, positive
  std::array<std::string, kButtonCount> buttonActions_;
  struct KeyResponse {
    float rate = 3, limit = 1;
  };
  std::array<KeyResponse, kAxisCount> keyResponse_{};
  std::array<std::array<bool, size_t(AxisSource::Count)>, kButtonCount> buttons_{};
  std::array<bool, kButtonCount> buttonHeld_{}, buttonDown_{}, buttonUp_{};
  std::vector<Pointer> pointers_;
  Vec2 mousePosition_{};
  Vec3 acceleration_{0, 0, -1};
  bool hasAccelerometer_ = false;
};

}  // namespace platform
