/*
 * Boxes the eight transformed corners of a bounds, and intersects rays by clipping one parameter
 * interval against each axis in turn.
 */
#include "platform/core/bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

Bounds Bounds::transformed(const Mat4& m) const {
  Bounds b;
  bool first = true;
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i pick max over min for x, y and z: i = 5 gives (max.x, min.y, max.z).
    Vec3 p{(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
    Vec3 q = m.transformPoint(p);
    if (first) {
      b.min = b.max = q;
      first = false;
    } else {
      b.encapsulate(q);
    }
  }
  return b;
}

float Bounds::raycast(Vec3 origin, Vec3 dir) const {
  float tmin = 0, tmax = std::numeric_limits<float>::max();
  for (int a = 0; a < 3; ++a) {
    float o = origin[a], d = dir[a];
    if (std::fabs(d) < 1e-12f) {
      // A ray parallel to this pair of faces misses if it starts outside them; otherwise the axis
      // sets no limit.
      if (o < min[a] || o > max[a]) return -1;
      continue;
    }
    float t1 = (min[a] - o) / d, t2 = (max[a] - o) / d;
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return -1;
  }
  return tmin;
}

}  // namespace platform
