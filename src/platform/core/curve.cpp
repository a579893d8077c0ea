#include "platform/core/curve.h"

#include <algorithm>
#include <cmath>

namespace platform {

float AnimationCurve::evaluate(float t) const {
  if (keys_.empty()) return 0;
  // NaN fails every comparison below, and the key search would then return the end of the
  // list: a NaN input reads as the start of the curve instead (a speed or tilt reading that is
  // not a number is treated as rest). Infinities fall on the constant ends.
  if (std::isnan(t) || t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  auto it = std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const CurveKey& a) { return x < a.time; });
  const CurveKey& b = *it;
  const CurveKey& a = *(it - 1);
  float dt = b.time - a.time;
  if (dt <= 0) return b.value;
  float s = (t - a.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace platform
