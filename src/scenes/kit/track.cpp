#include "scenes/kit/track.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "scenes/kit/look.h"
#include "scenes/kit/noise.h"

namespace scenes::kit {

using platform::Color;
using platform::Vec3;

namespace {

// Catmull-Rom through p1..p2 with neighbours p0 and p3, at t in 0..1.
Vec3 catmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) * 0.5f;
}

float horizontal(Vec3 a, Vec3 b) { return std::hypot(b.x - a.x, b.z - a.z); }

// The shape as a dense line of (position, width, bank): the control points themselves, or the
// curve through them at about ten points per step.
std::vector<ControlPoint> denseLine(const TrackShape& shape, float step) {
  const auto& cp = shape.points;
  if (!shape.smooth || cp.size() < 3) return cp;
  std::vector<ControlPoint> out;
  const size_t n = cp.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    const Vec3 p0 = cp[i > 0 ? i - 1 : 0].position, p1 = cp[i].position, p2 = cp[i + 1].position,
               p3 = cp[std::min(i + 2, n - 1)].position;
    const int pieces = std::max(1, int(std::ceil(horizontal(p1, p2) / step * 10)));
    for (int k = 0; k < pieces; ++k) {
      const float t = float(k) / float(pieces);
      // Width and bank ease between the control points, so a berm rises and falls smoothly.
      const float e = t * t * (3 - 2 * t);
      out.push_back({catmullRom(p0, p1, p2, p3, t), cp[i].width + (cp[i + 1].width - cp[i].width) * e,
                     cp[i].bank + (cp[i + 1].bank - cp[i].bank) * e});
    }
  }
  out.push_back(cp.back());
  return out;
}

}  // namespace

Track::Track(const TrackShape& shape) {
  const float step = std::clamp(shape.step, 0.25f, 10.0f);
  std::vector<ControlPoint> line = denseLine(shape, step);
  // Resample the curve every `step` m; a dense line given as it is keeps its points.
  std::vector<ControlPoint> pts;
  if (shape.smooth && line.size() >= 2) {
    float along = 0, next = 0;
    pts.push_back(line.front());
    for (size_t i = 1; i < line.size(); ++i) {
      const float seg = horizontal(line[i - 1].position, line[i].position);
      while (seg > 0 && next + step <= along + seg) {
        next += step;
        const float t = (next - along) / seg;
        const ControlPoint &a = line[i - 1], &b = line[i];
        pts.push_back({a.position + (b.position - a.position) * t, a.width + (b.width - a.width) * t,
                       a.bank + (b.bank - a.bank) * t});
      }
      along += seg;
    }
    // The line ends on the last control point: a short remainder joins the last step.
    if (along - next > step * 0.25f)
      pts.push_back(line.back());
    else if (pts.size() > 1)
      pts.back() = line.back();
  } else {
    pts = line;
  }
  samples_.resize(pts.size());
  float distance = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    if (i > 0) distance += horizontal(pts[i - 1].position, pts[i].position);
    const Vec3 prev = pts[i > 0 ? i - 1 : i].position, next = pts[i + 1 < pts.size() ? i + 1 : i].position;
    Vec3 t = Vec3{next.x - prev.x, 0, next.z - prev.z}.normalized();
    if (t.lengthSquared() < 0.5f) t = Vec3::forward();
    Sample& s = samples_[i];
    s.centre = pts[i].position;
    s.tangent = t;
    s.right = {t.z, 0, -t.x};
    s.width = std::max(0.1f, pts[i].width);
    s.bank = std::clamp(pts[i].bank, -60.0f, 60.0f);
    s.distance = distance;
    line_.points.push_back(s.centre);
  }
}

Track::Sample Track::at(float distance) const {
  if (samples_.empty()) return {};
  if (distance <= 0 || samples_.size() == 1) return samples_.front();
  if (distance >= length()) return samples_.back();
  auto it = std::upper_bound(samples_.begin(), samples_.end(), distance,
                             [](float d, const Sample& s) { return d < s.distance; });
  const Sample &b = *it, &a = *(it - 1);
  const float span = b.distance - a.distance, t = span > 0 ? (distance - a.distance) / span : 0;
  Sample s;
  s.centre = a.centre + (b.centre - a.centre) * t;
  s.tangent = (a.tangent + (b.tangent - a.tangent) * t).normalized();
  s.right = {s.tangent.z, 0, -s.tangent.x};
  s.width = a.width + (b.width - a.width) * t;
  s.bank = a.bank + (b.bank - a.bank) * t;
  s.distance = distance;
  return s;
}

float Track::surfaceHeight(float distance, float lateral) const {
  const Sample s = at(distance);
  return s.centre.y - lateral * std::tan(s.bank * platform::kDeg2Rad);
}

Place Track::place(float distance, float lateral) const {
  const Sample s = at(distance);
  Place p;
  p.at = s.centre + s.right * lateral;
  p.at.y = s.centre.y - lateral * std::tan(s.bank * platform::kDeg2Rad);
  p.tangent = s.tangent;
  p.right = s.right;
  p.yaw = std::atan2(s.tangent.x, s.tangent.z) * platform::kRad2Deg;
  return p;
}

float Track::clearance(Vec3 p) const {
  const auto pr = project(p);
  const float half = at(pr.distance).width * 0.5f;
  const float beyond = std::max({0.0f, -pr.distance, pr.distance - length()});
  const float side = std::fabs(pr.lateral) - half;
  if (beyond <= 0) return side;
  return std::hypot(beyond, std::max(0.0f, side));
}

std::shared_ptr<platform::Mesh> dirtRibbon(const Track& track, const Palette& palette, const SurfaceStyle& style,
                                           int every, int columns) {
  // Rows every metre at most, so that the mottling and the worn line have vertices to show on;
  // a gap ends one strip and the next begins after it.
  const float length = track.length();
  const float rowStep = std::min(1.0f, track.samples().size() > 1 ? length / float(track.samples().size() - 1) : 1.0f);
  std::vector<std::pair<float, float>> strips;
  {
    auto gaps = style.gaps;
    std::sort(gaps.begin(), gaps.end());
    float from = 0;
    for (auto [a, b] : gaps) {
      if (a > from) strips.push_back({from, std::min(a, length)});
      from = std::max(from, b);
    }
    if (from < length) strips.push_back({from, length});
  }
  auto mesh = std::make_shared<platform::Mesh>();
  int r = 0;  // rows so far, all strips
  for (auto [from, to] : strips) {
    const int steps = std::max(2, int(std::ceil((to - from) / rowStep)) + 1);
    const uint32_t first = uint32_t(mesh->positions.size());
    int rows = 0;
    for (int k = 0; k < steps; ++k, ++r) {
      if (k % every != 0 && k != steps - 1) continue;
      ++rows;
      const float d = std::min(to, from + float(k) * rowStep);
      const Track::Sample s = track.at(d);
      const float half = s.width * 0.5f;
      // The worn line wanders slowly about the centre, never onto the edges.
      const float wornHalf = std::min(style.wornWidth * 0.5f, half * 0.45f);
      const float wander = std::min(style.wornWander, std::max(0.0f, half * 0.55f - wornHalf - 0.15f));
      const float wc = wander * valueNoise(d * 0.025f, 0.5f, style.seed);
      std::vector<float> lat;
      if (columns == 13)
        lat = {-half, -0.88f * half,        -0.62f * half, wc - wornHalf - 0.15f, wc - wornHalf, wc - 0.5f * wornHalf,
               wc,    wc + 0.5f * wornHalf, wc + wornHalf, wc + wornHalf + 0.15f, 0.62f * half,  0.88f * half,
               half};
      else if (columns == 5)
        lat = {-half, -0.62f * half, wc, 0.62f * half, half};
      else
        lat = {-half, wc, half};
      std::sort(lat.begin(), lat.end());
      const float tanBank = std::tan(s.bank * platform::kDeg2Rad);
      for (float l : lat) {
        Vec3 p = s.centre + s.right * l;
        p.y = s.centre.y - l * tanBank + style.lift;
        const float edge = platform::mathf::clamp01((std::fabs(l) / half - 0.6f) / 0.4f);
        const float worn = 1 - platform::mathf::clamp01((std::fabs(l - wc) - wornHalf * 0.5f) / (wornHalf * 0.6f));
        Color c = blend(palette.dirt, palette.dirtEdge, edge * edge);
        c = blend(c, palette.worn, worn * (0.6f + 0.4f * valueNoise(d * 0.11f, 3.5f, style.seed + 1)));
        // Mottling: patches a few metres long, and a fine grain of stones and clods.
        const float mottle = 1 + 0.10f * fractalNoise(d * 0.3f, l * 0.8f, 2, style.seed + 2) +
                             0.07f * (hash01(style.seed + 3, r, int(std::lround(l * 10))) - 0.5f);
        mesh->positions.push_back(p);
        mesh->colors.push_back(shade(c, mottle));
        mesh->uvs.push_back({(l + half) / s.width, d});
      }
    }
    for (int k = 0; k + 1 < rows; ++k)
      for (int c = 0; c + 1 < columns; ++c) {
        const uint32_t a = first + uint32_t(k * columns + c), b = a + 1, d = a + columns, e = d + 1;
        // Clockwise seen from above (left-handed, y up): left, right, then the next row.
        mesh->indices.insert(mesh->indices.end(), {a, b, e, a, e, d});
      }
  }
  mesh->recalculateNormals();
  return mesh;
}

platform::Node& buildTrack(platform::Scene& scene, const Track& track, const Palette& palette,
                           const SurfaceStyle& style) {
  platform::Node& pathNode = scene.createRoot("track");
  pathNode.addComponent<TrackPath>().points = track.centreLine();

  auto dirt = [&](int every, int columns) { return dirtRibbon(track, palette, style, every, columns); };
  auto mesh = dirt(1, 13);

  platform::Node& surface = scene.createRoot("TrackSurface");
  surface.tag = "Terrain";
  // The colour comes from the vertices; the material's own colour stays white.
  auto& look = addMesh(surface, mesh, lit(Color::white(), palette.surfaceGloss), true);
  look.castShadows = false;
  // Beyond 100 m a row every 4 m of 5 columns (a twelfth of the triangles) draws it, beyond
  // 300 m, as the ground turns coarsest, a row every 8 m of 3 columns. A bend of 20 m radius
  // leaves a 4 m chord by 0.1 m, half a pixel at 100 m.
  look.farMesh = dirt(4, 5);
  look.farDistance = 100;
  look.farthestMesh = dirt(8, 3);
  look.farthestDistance = 300;
  if (style.collider) {
    auto& collider = surface.addComponent<platform::MeshCollider>();
    collider.vertices = mesh->positions;
    collider.indices = mesh->indices;
  }
  return surface;
}

}  // namespace scenes::kit
