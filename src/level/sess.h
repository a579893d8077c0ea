#pragma once
// Applies the player's "all sound off" choice when a scene starts: "sound" 1 silences the
// master volume. Switching sound back on is the settings' business.

#include "platform/core/component.h"

namespace level {

class sess : public platform::Behaviour {
 public:
  void start() override;
  const char* typeName() const override { return "sess"; }
};

}  // namespace level
