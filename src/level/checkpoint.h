#pragma once
// A checkpoint trigger of a level: the first entry after it was armed records its number in
// the preference "check" (from which the bicycle respawns) and plays its sound. The bicycle's
// spawn re-arms every checkpoint, so "check" holds the checkpoint passed last.

#include "platform/core/component.h"
#include "riding/spawn_hooks.h"

namespace level {

class checkpoint : public platform::Behaviour, public riding::CheckpointRearm {
 public:
  // This checkpoint's number: its place in the bicycle's checkpoint list (0 is the start).
  int Check = 0;
  // Armed: the next entry counts.
  bool once = true;

  void rearm() override { once = true; }
  void onTriggerEnter(platform::Collider& other) override;
  const char* typeName() const override { return "checkpoint"; }
  void dump(nlohmann::json& out) const override;
};

}  // namespace level
