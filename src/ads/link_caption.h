#pragma once
// The caption of the menu's rate button or policy link in the stored language, written when
// the menu begins running (after the first launch has chosen the language): into the screen
// text or the 3D text on its own object.

#include "platform/core/component.h"

namespace ads {

class LinkCaption : public platform::Behaviour {
 public:
  enum class Which { Rate, Policy };
  Which which = Which::Rate;

  const char* typeName() const override { return "LinkCaption"; }
  void start() override;
};

}  // namespace ads
