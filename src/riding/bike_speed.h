#pragma once
// The bicycle's speed as every rider-facing rule sees it: km/h rounded to a tenth, halves to
// the even tenth (a raw 2.5 tenths reads 0.2 km/h, 3.5 reads 0.4).

#include "platform/core/math.h"

namespace riding {

// Rounds a speed given in tenths of a km/h to whole tenths (halves to even) and returns km/h.
inline float tenthsToKmh(float tenths) { return platform::mathf::roundHalfEven(tenths) * 0.1f; }

// Speed in km/h (never negative) of a velocity magnitude in m/s.
inline float roundedKmh(float metresPerSecond) { return tenthsToKmh(metresPerSecond * 3.6f * 10.0f); }

}  // namespace riding
