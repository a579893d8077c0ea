#pragma once
// A centre line as a component: the riding order of a track, published on the node "track"
// for the autopilot, the ride report and anything else that asks "how far along, how far
// off". Scene builders fill `points`; readers call project, pointAt and curvatureAt.

#include <cstddef>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace scenes {

// A centre line: points (world, m) in riding order, a few metres apart.
class TrackPath : public platform::Component {
 public:
  std::vector<platform::Vec3> points;

  // Length along the points, m (horizontal).
  float length() const;
  // Closest point of the line to `p` in the horizontal plane.
  struct Projection {
    float distance = 0;               // m along the line from its first point
    platform::Vec3 point{};           // on the line
    platform::Vec3 tangent{0, 0, 1};  // unit, horizontal, riding direction
    float lateral = 0;                // m, positive when `p` lies right of the line
    size_t segment = 0;               // index of the segment's first point
  };
  // The closest point, searched first near the previous answer: a rider moves a few
  // centimetres between frames, so a window of segments around the last one holds the answer.
  // The whole line is searched when the window cannot vouch for it: the point jumped (a
  // respawn, another caller), lies far off the line, or its best segment is the window's edge.
  // The hint is the path's own state: one caller at a time (the engine's thread).
  Projection project(platform::Vec3 p) const;
  // The same answer from every segment of the line (no hint).
  Projection projectAll(platform::Vec3 p) const;
  // Point at `distance` m along the line (clamped to its ends).
  platform::Vec3 pointAt(float distance) const;
  // Heading change per metre (1/m, positive to the right) around `distance`.
  float curvatureAt(float distance) const;

  const char* typeName() const override { return "TrackPath"; }

 private:
  // Distance at each point, built on first use (and again when the points change in number).
  mutable std::vector<float> cumulative_;
  // The last answer of project: where the next search starts.
  mutable bool hinted_ = false;
  mutable platform::Vec3 lastQuery_{};
  mutable Projection last_{};
  void build() const;
  // Best projection over segments [first, last); `d2` receives its squared distance.
  Projection search(platform::Vec3 p, size_t first, size_t last, float& d2) const;
};

}  // namespace scenes
