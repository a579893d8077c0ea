#pragma once
// The caption of the menu's rate button or policy link in the stored language: into the
// screen text or the 3D text on its own object, when the menu begins running (after the first
// launch has chosen the language) and again whenever the language changes.

#include "platform/core/component.h"

namespace ads {

class LinkCaption : public platform::Behaviour {
 public:
  enum class Which { Rate, Policy };
  Which which = Which::Rate;

  const char* typeName() const override { return "LinkCaption"; }
  void start() override { lateUpdate(); }
  void lateUpdate() override;

 private:
  int shown_ = -1;  // the language ("dil") the caption was last written for
};

}  // namespace ads
