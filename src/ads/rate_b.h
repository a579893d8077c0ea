#pragma once
// The rate button: a tap plays the button's own sound and asks for the rating dialog.

#include "platform/core/component.h"

namespace ads {

class RateB : public platform::Behaviour {
 public:
  const char* typeName() const override { return "RateB"; }
  void onTap() override;
};

}  // namespace ads
