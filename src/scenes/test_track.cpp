#include "scenes/test_track.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "level/checkpoint.h"
#include "platform/core/heightfield.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "riding/control_hub.h"
#include "riding/keyboard_controls.h"
#include "scenes/bicycle.h"

namespace scenes {

using platform::Node;
using platform::Vec3;

// ---- TrackPath ----

void TrackPath::build() const {
  if (cumulative_.size() == points.size()) return;
  cumulative_.assign(points.size(), 0);
  for (size_t i = 1; i < points.size(); ++i) {
    Vec3 d = points[i] - points[i - 1];
    d.y = 0;
    cumulative_[i] = cumulative_[i - 1] + d.length();
  }
}

float TrackPath::length() const {
  build();
  return cumulative_.empty() ? 0 : cumulative_.back();
}

TrackPath::Projection TrackPath::project(Vec3 p) const {
  build();
  Projection best;
  if (points.size() < 2) return best;
  float bestD2 = std::numeric_limits<float>::max();
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    Vec3 a = points[i], b = points[i + 1];
    Vec3 ab{b.x - a.x, 0, b.z - a.z};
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
    }
  }
  return best;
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

// ---- the track ----

float testTrackHeight(const TestTrackLayout& l, float s) {
  float h = -l.grade * s;
  const float u = (s - l.bumpAt) / l.bumpLength;  // -0.5..0.5 over the hump
  if (u > -0.5f && u < 0.5f) h += l.bumpHeight * 0.5f * (1 + std::cos(2 * platform::kPi * u));
  return h;
}

namespace {

constexpr float kStep = 2;  // m between centre-line points

// Horizontal centre line from `runUp` m behind the start to the end: straight along +z, the
// curve to the right, straight again. y carries the ground height.
std::vector<Vec3> centreLine(const TestTrackLayout& l) {
  std::vector<Vec3> pts;
  auto add = [&](float x, float z, float s) { pts.push_back({x, testTrackHeight(l, s), z}); };
  for (float s = -l.runUp; s < l.startStraight; s += kStep) add(0, s, s);
  const float arc = l.curveRadius * l.curveDegrees * platform::kDeg2Rad;
  for (float a = 0; a < arc; a += kStep) {
    const float phi = a / l.curveRadius;
    add(l.curveRadius * (1 - std::cos(phi)), l.startStraight + l.curveRadius * std::sin(phi), l.startStraight + a);
  }
  const float phiEnd = arc / l.curveRadius;
  const Vec3 c0{l.curveRadius * (1 - std::cos(phiEnd)), 0, l.startStraight + l.curveRadius * std::sin(phiEnd)};
  const Vec3 dir{std::sin(phiEnd), 0, std::cos(phiEnd)};
  for (float b = 0; b <= l.endStraight + 0.01f; b += kStep)
    add(c0.x + dir.x * b, c0.z + dir.z * b, l.startStraight + arc + b);
  return pts;
}

// Terrain over the whole line: the height of each sample is the track height at its nearest
// centre-line point, so the ground is level across the track and the slope runs along it.
std::shared_ptr<platform::Heightfield> terrainFor(const TestTrackLayout& l, const TrackPath& path) {
  auto hf = std::make_shared<platform::Heightfield>();
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  for (const Vec3& p : path.points) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
  }
  constexpr float margin = 60, cell = 2;
  minX -= margin, maxX += margin, minZ -= margin, maxZ += margin;
  hf->countX = int(std::ceil((maxX - minX) / cell)) + 1;
  hf->countZ = int(std::ceil((maxZ - minZ) / cell)) + 1;
  hf->sizeX = float(hf->countX - 1) * cell;
  hf->sizeZ = float(hf->countZ - 1) * cell;
  hf->origin = {minX, 0, minZ};
  hf->heights.resize(size_t(hf->countX) * size_t(hf->countZ));
  for (int iz = 0; iz < hf->countZ; ++iz)
    for (int ix = 0; ix < hf->countX; ++ix) {
      const Vec3 p{minX + float(ix) * cell, 0, minZ + float(iz) * cell};
      hf->heights[size_t(iz) * size_t(hf->countX) + size_t(ix)] =
          testTrackHeight(l, path.project(p).distance - l.runUp);
    }
  return hf;
}

Node& spawnPoint(platform::Scene& scene, const char* name, const TrackPath& path, const TestTrackLayout& l,
                 float s, int number) {
  Node& n = scene.createRoot(name);
  const float along = s + l.runUp;
  const Vec3 p = path.pointAt(along), ahead = path.pointAt(along + 2);
  // Body origin at axle height: a wheel radius and a little compressed travel above the ground.
  n.setPosition({p.x, testTrackHeight(l, s) + 0.4f, p.z});
  n.setEulerAngles({0, std::atan2(ahead.x - p.x, ahead.z - p.z) * platform::kRad2Deg, 0});
  n.addComponent<level::checkpoint>().Check = number;
  return n;
}

}  // namespace

void buildTestTrack(platform::Scene& scene) {
  const TestTrackLayout layout;

  Node& track = scene.createRoot("track");
  auto& path = track.addComponent<TrackPath>();
  path.points = centreLine(layout);

  Node& ground = scene.createRoot("Terrain");
  ground.tag = "Terrain";
  auto& terrain = ground.addComponent<platform::TerrainCollider>();
  terrain.heightfield = terrainFor(layout, path);

  Node& game = scene.createRoot("gameScenario");
  game.addChild("exhausted");  // child 0: the exhausted sound
  game.addComponent<riding::controlHub>();
  auto& controls = game.addComponent<riding::keyboardControls>();

  Node& start = spawnPoint(scene, "start", path, layout, 0, 0);
  Node& check1 = spawnPoint(scene, "checkpoint1", path, layout, layout.checkpointAt, 1);

  Node& bike = scene.createRoot("rigid_bike");
  bike.setPosition(start.position());
  bike.setRotation(start.rotation());
  buildBicycle(bike);
  wireBicycle(bike, game, {&start, &check1});
  controls.bike = &bike;
  controls.kalk = &bike;
}

}  // namespace scenes
