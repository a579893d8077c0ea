#pragma once
// Slow motion on a level's riding screen: one charge of the preference "Slow" runs the whole
// game at 0.4 of its speed for 5 s of game time (12.5 s of real time) while the bar shrinks
// from full to empty. A second use while slow spends another charge and starts the 5 s again.

#include "platform/core/component.h"

namespace platform {
class Node;
}

namespace level {

class zaman : public platform::Behaviour {
 public:
  bool basla = false;               // slow motion is running
  float Zamann = 0;                 // game seconds since the current slow motion began
  platform::Ref<platform::Node> te;     // text: "x" and the charges left
  platform::Ref<platform::Node> image;  // the bar: its x scale is the share of slow motion left

  static constexpr float kSlowScale = 0.4f;  // time scale while slow
  static constexpr float kDuration = 5;      // game seconds of one charge

  void start() override;
  void update() override;
  // The slow-motion button.
  void SlowMotion();

  const char* typeName() const override { return "zaman"; }
  void dump(nlohmann::json& out) const override;

 private:
  void showCharges();
};

}  // namespace level
