#pragma once
// The ghost of a level: the player's best run of it (best-run-<scene>.trvr in the data
// directory, or a run given by the leaderboard) ridden along as a translucent bicycle and
// rider, in step with this run's timer from the countdown's go. It is drawn only: a copy of
// the bicycle's and rider's meshes as they are posed at the go, on the layer "Ghost", with no
// collider, body, behaviour of the bicycle or sound, so the run beside it rides exactly as
// without it. The stored setting "ghost" (1) switches it off.

#include <vector>

#include "platform/core/component.h"
#include "runfile/run_file.h"

namespace riding {
class keyboardControls;
}

namespace level {

class GhostRider : public platform::Behaviour {
 public:
  platform::Node* bike = nullptr;                // the player's bicycle: the look copied
  riding::keyboardControls* controls = nullptr;  // its run timer
  int scene = 0;                                 // the level, 1..21
  // The best run's poses by run timer; read from the data directory at awake when empty.
  std::vector<runfile::GhostSample> track;

  // Of a ghost's material: its colour's share kept and the tint's, and its opacity.
  static constexpr float kTint = 0.45f;
  static constexpr float kOpacity = 0.4f;

  void awake() override;
  void lateUpdate() override;
  const char* typeName() const override { return "GhostRider"; }
  // samples, the run timer it was placed at, and whether it shows.
  void dump(nlohmann::json& out) const override;

 private:
  void copyLook();
  void show(bool on);
  bool copied_ = false;
  bool shown_ = false;
  float at_ = 0;
};

}  // namespace level
