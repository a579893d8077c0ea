#pragma once
// A track: a centre line through control points, each with the dirt's width and the surface's
// banking there, sampled every `step` metres. Places beside it are addressed by distance along
// the line and lateral offset (m, positive to the right of the riding direction), so a level
// puts its gates, rocks and jumps where the riding happens, whatever shape the line takes.
//
// buildTrack adds the line to the scene as the node "track" (a TrackPath, for the autopilot and
// the ride report) and the dirt as "TrackSurface": a ribbon coloured as loose dirt with darker
// edges and a worn line, with a triangle-mesh collider tagged "Terrain" (it is ground: riding
// on it is no crash).

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "scenes/kit/fwd.h"
#include "scenes/kit/track_path.h"

namespace scenes::kit {

struct ControlPoint {
  platform::Vec3 position;  // m, world; y is the height of the dirt on the centre line
  float width = 4.5f;       // m, full width of the dirt, > 0
  float bank = 0;           // degrees, -60..60: positive lowers the right edge (a berm of a right-hand bend)
};

struct TrackShape {
  std::vector<ControlPoint> points;  // at least 2, in riding order
  float step = 2;                    // m between samples of the centre line, 0.25..10
  // Curve through the control points (Catmull-Rom); false joins them with straight lines, for
  // points that are already a dense line.
  bool smooth = true;
};

// Where a place beside the track lies.
struct Place {
  platform::Vec3 at;       // m, world, on the track's surface extended sideways
  platform::Vec3 tangent;  // unit, horizontal, riding direction
  platform::Vec3 right;    // unit, horizontal, to the right of the riding direction
  float yaw = 0;           // degrees about +y that turn +z to the riding direction
};

class Track {
 public:
  explicit Track(const TrackShape& shape);

  struct Sample {
    platform::Vec3 centre;   // on the dirt
    platform::Vec3 tangent;  // unit, horizontal
    platform::Vec3 right;    // unit, horizontal
    float width = 0;         // m, full
    float bank = 0;          // degrees
    float distance = 0;      // m from the first sample
  };
  const std::vector<Sample>& samples() const { return samples_; }
  float length() const { return samples_.empty() ? 0 : samples_.back().distance; }

  // The line at `distance` m (clamped to the ends), interpolated between samples.
  Sample at(float distance) const;
  // A place `lateral` m right of the line at `distance` m along it, on the banked surface.
  Place place(float distance, float lateral) const;
  // Height of the surface (banking continued sideways) at `lateral` m off the line.
  float surfaceHeight(float distance, float lateral) const;
  // Nearest point of the line (horizontal), hinted by the last answer.
  TrackPath::Projection project(platform::Vec3 p) const { return line_.project(p); }
  // Free ground beside the dirt: horizontal distance (m) from `p` to the dirt's nearer edge,
  // negative on the dirt.
  float clearance(platform::Vec3 p) const;
  // The centre line as TrackPath points.
  const std::vector<platform::Vec3>& centreLine() const { return line_.points; }

 private:
  std::vector<Sample> samples_;
  TrackPath line_;
};

// Dirt surface options.
struct SurfaceStyle {
  float lift = 0.04f;       // m above the ground under it, against z-fighting; more on steep ground in coarse cells
  float wornWidth = 1.3f;   // m, the darker line the riders keep to
  float wornWander = 0.4f;  // m, how far the worn line wanders either side of the centre
  uint32_t seed = 7;        // mottling of the dirt
  bool collider = true;     // a "Terrain" mesh collider on the surface
  // Stretches (from, to: m along the line) with no dirt: where a bridge's deck carries the ride.
  std::vector<std::pair<float, float>> gaps = {};
};

// The dirt as drawn: a row of vertices every metre at most (every `every`-th row, and each
// strip's last) and `columns` across: 13 for the ridden surface; far away 5 (the edges, the
// dirt beside the worn line and its middle: 5 m of dirt 100 m away are some 30 pixels wide) or
// 3 (the edges and the worn line: 10 pixels 300 m away).
std::shared_ptr<platform::Mesh> dirtRibbon(const Track& track, const Palette& palette, const SurfaceStyle& style = {},
                                           int every = 1, int columns = 13);

// Adds "track" (TrackPath) and "TrackSurface" (the dirt, drawn and collided); returns the
// surface node.
platform::Node& buildTrack(platform::Scene& scene, const Track& track, const Palette& palette,
                           const SurfaceStyle& style = {});

}  // namespace scenes::kit
