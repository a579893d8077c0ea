#pragma once
// The bicycle's sound control: rolling, wind and chain sounds by speed, and the audible side of
// a crash. This is the beginning of that behaviour: for now it carries only the crash flag the
// bicycle controller clears when it respawns; the sounds follow.

#include "platform/core/component.h"
#include "riding/spawn_hooks.h"

namespace level {

class sesControl : public platform::Behaviour, public riding::CrashSoundReset {
 public:
  // Set when the crash has been sounded; cleared by the bicycle's spawn.
  bool crashed = false;

  void clearCrashSound() override { crashed = false; }

  const char* typeName() const override { return "sesControl"; }
};

}  // namespace level
