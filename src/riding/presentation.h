#pragma once
// The riding behaviours reach sound and text through the shared helpers of playerdata.

#include "playerdata/presentation.h"

namespace riding {

using playerdata::kSelectedLabel;
using playerdata::kUnselectedLabel;
using playerdata::playSound;
using playerdata::setText;
using playerdata::setTextColor;
using playerdata::soundPlaying;
using playerdata::text;
using playerdata::textColor;

}  // namespace riding
