#pragma once
// The caption of one row of the garage panel: "Rider 3" over the rider arrows, "Colour 2" over
// the colour arrows, in the stored language, numbered from 1 after the item the row's arrow
// shows now. It is rewritten late in every frame, so it follows a tap in the same frame.

#include "platform/core/component.h"

namespace garage {

class adamSec;
class PisikletSec;

class RowCaption : public platform::Behaviour {
 public:
  // The row's arrow: exactly one of the two is set.
  platform::Ref<adamSec> rider;
  platform::Ref<PisikletSec> colour;

  const char* typeName() const override { return "RowCaption"; }
  void lateUpdate() override;
};

}  // namespace garage
