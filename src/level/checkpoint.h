#pragma once
// A checkpoint trigger of a level: records the last checkpoint passed in the preference
// "check". This is the beginning of that behaviour: for now it carries only its number and its
// armed flag, which the bicycle's spawn re-arms; the trigger reaction follows.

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

  const char* typeName() const override { return "checkpoint"; }
};

}  // namespace level
