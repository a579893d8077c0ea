#pragma once
// The rider on the bicycle: poses the rider from the shared input and throws a ragdoll at a
// crash. This is the beginning of that behaviour: for now it carries only the state the
// bicycle controller clears when it respawns; the posing and the ragdoll follow.

#include "platform/core/component.h"

namespace riding {

class Logic_anim : public platform::Behaviour {
 public:
  // True from the moment the ragdoll is created until the bicycle respawns.
  bool ragdollLaunched = false;

  const char* typeName() const override { return "Logic_anim"; }
};

}  // namespace riding
