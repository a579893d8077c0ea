#pragma once
// World- or local-space axis-aligned box, shared by drawing (mesh and renderer bounds,
// culling, picking) and physics (collider bounds).

#include "platform/core/math.h"

namespace platform {

struct Bounds {
  Vec3 min{0, 0, 0};  // m
  Vec3 max{0, 0, 0};  // m
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  // Grows to take in a point.
  void encapsulate(Vec3 p) {
    min = {p.x < min.x ? p.x : min.x, p.y < min.y ? p.y : min.y, p.z < min.z ? p.z : min.z};
    max = {p.x > max.x ? p.x : max.x, p.y > max.y ? p.y : max.y, p.z > max.z ? p.z : max.z};
  }
  // Axis-aligned box around these bounds after transforming them by m.
  Bounds transformed(const Mat4& m) const;
  // Distance along the ray to the first entry into the box, or -1 when it misses
  // (0 when the origin is inside).
  float raycast(Vec3 origin, Vec3 dir) const;
};

}  // namespace platform
