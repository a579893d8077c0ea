#pragma once
// A curve of keys (time, value, in and out tangents) evaluated by cubic Hermite
// interpolation between keys, constant before the first and after the last key. A NaN time
// reads the first key's value, so that a bad reading never yields an undefined value.

#include <vector>

namespace platform {

struct CurveKey {
  float time = 0;
  float value = 0;
  float inTangent = 0;   // slope (value per unit time) arriving at the key
  float outTangent = 0;  // slope leaving the key
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  AnimationCurve(std::initializer_list<CurveKey> keys) : keys_(keys) {}
  const std::vector<CurveKey>& keys() const { return keys_; }
  float evaluate(float t) const;

 private:
  std::vector<CurveKey> keys_;  // sorted by time
};

}  // namespace platform
