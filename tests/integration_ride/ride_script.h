#pragma once
// A headless ride script: at given game times, press or release the on-screen controls'
// operations of keyboardControls, as a player's thumbs would.

#include <vector>

#include "riding/keyboard_controls.h"

namespace ridetest {

struct ScriptStep {
  float at;                                   // game seconds from the start of the ride
  void (riding::keyboardControls::*press)();  // e.g. &keyboardControls::ileri
};

class RideScript {
 public:
  explicit RideScript(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}
  // Runs every step due by `now`.
  void apply(riding::keyboardControls& controls, float now) {
    while (next_ < steps_.size() && steps_[next_].at <= now) (controls.*steps_[next_++].press)();
  }
  bool done() const { return next_ >= steps_.size(); }

 private:
  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
};

}  // namespace ridetest
