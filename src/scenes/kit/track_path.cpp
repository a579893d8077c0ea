#include "scenes/kit/track_path.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scenes {

using platform::Vec3;

namespace {
// Hinted search window: this many metres of line either side of the last answer, plus the
// distance the query point moved since.
constexpr float kWindow = 24;
// A query point that moved further than this (m, horizontal) since the last one, or that lies
// further than this off the line, is searched over the whole line: another stretch of a
// winding line may be nearer than anything in the window.
constexpr float kJump = 12;
}  // namespace

void TrackPath::build() const {
  if (cumulative_.size() == points.size()) return;
  cumulative_.assign(points.size(), 0);
  for (size_t i = 1; i < points.size(); ++i) {
    Vec3 d = points[i] - points[i - 1];
    d.y = 0;
    cumulative_[i] = cumulative_[i - 1] + d.length();
  }
  hinted_ = false;
}

float TrackPath::length() const {
  build();
  return cumulative_.empty() ? 0 : cumulative_.back();
}

TrackPath::Projection TrackPath::search(Vec3 p, size_t first, size_t last, float& bestD2) const {
  Projection best;
  bestD2 = std::numeric_limits<float>::max();
  for (size_t i = first; i < last && i + 1 < points.size(); ++i) {
    const Vec3 a = points[i], b = points[i + 1];
    const Vec3 ab{b.x - a.x, 0, b.z - a.z};
    const float len2 = ab.lengthSquared();
    if (len2 <= 0) continue;
    const Vec3 ap{p.x - a.x, 0, p.z - a.z};
    float t = dot(ap, ab) / len2;
    // The first and last segments extend beyond the line's ends.
    if (i > 0) t = std::max(t, 0.0f);
    if (i + 2 < points.size()) t = std::min(t, 1.0f);
    const Vec3 q = a + (b - a) * t;
    const float dx = p.x - q.x, dz = p.z - q.z, d2 = dx * dx + dz * dz;
    if (d2 < bestD2) {
      bestD2 = d2;
      const float segLen = std::sqrt(len2);
      best.distance = cumulative_[i] + t * segLen;
      best.point = q;
      best.tangent = ab / segLen;
      // Left-handed, y up: right of the tangent (tx, tz) is (tz, -tx).
      best.lateral = dx * best.tangent.z - dz * best.tangent.x;
      best.segment = i;
    }
  }
  return best;
}

TrackPath::Projection TrackPath::projectAll(Vec3 p) const {
  build();
  if (points.size() < 2) return {};
  float d2 = 0;
  return search(p, 0, points.size() - 1, d2);
}

TrackPath::Projection TrackPath::project(Vec3 p) const {
  build();
  if (points.size() < 2) return {};
  const size_t segments = points.size() - 1;
  const float moved = std::hypot(p.x - lastQuery_.x, p.z - lastQuery_.z);
  if (hinted_ && moved < kJump) {
    const float reach = kWindow + moved;
    const float from = last_.distance - reach, to = last_.distance + reach;
    const size_t first = size_t(std::lower_bound(cumulative_.begin(), cumulative_.end(), from) - cumulative_.begin());
    const size_t lo = first > 0 ? first - 1 : 0;
    const size_t hi =
        std::min(segments, size_t(std::upper_bound(cumulative_.begin(), cumulative_.end(), to) - cumulative_.begin()));
    float d2 = 0;
    Projection local = search(p, lo, hi, d2);
    // The window's answer stands when it lies inside the window (not pressed against an edge
    // that is not the line's end) and close to the line.
    const bool atLowEdge = local.segment == lo && lo > 0;
    const bool atHighEdge = local.segment + 1 == hi && hi < segments;
    if (hi > lo && !atLowEdge && !atHighEdge && d2 < kJump * kJump) {
      lastQuery_ = p;
      last_ = local;
      return local;
    }
  }
  last_ = projectAll(p);
  lastQuery_ = p;
  hinted_ = true;
  return last_;
}

Vec3 TrackPath::pointAt(float distance) const {
  build();
  if (points.empty()) return {};
  if (distance <= 0 || points.size() == 1) return points.front();
  auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), distance);
  if (it == cumulative_.end()) return points.back();
  const size_t i = size_t(it - cumulative_.begin());
  const float span = cumulative_[i] - cumulative_[i - 1];
  const float t = span > 0 ? (distance - cumulative_[i - 1]) / span : 0;
  return points[i - 1] + (points[i] - points[i - 1]) * t;
}

float TrackPath::curvatureAt(float distance) const {
  constexpr float h = 5;  // m either side
  const Vec3 a = pointAt(distance - h), b = pointAt(distance), c = pointAt(distance + h);
  const float h1 = std::atan2(b.x - a.x, b.z - a.z), h2 = std::atan2(c.x - b.x, c.z - b.z);
  float d = h2 - h1;
  if (d > platform::kPi) d -= 2 * platform::kPi;
  if (d < -platform::kPi) d += 2 * platform::kPi;
  const float span = std::hypot(c.x - a.x, c.z - a.z);
  return span > 0 ? d / (span * 0.5f) : 0;
}

}  // namespace scenes
