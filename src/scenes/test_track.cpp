#include "scenes/test_track.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <string>

#include "level/checkpoint.h"
#include "platform/core/heightfield.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/terrain.h"
#include "platform/text/text3d.h"
#include "riding/control_hub.h"
#include "riding/kelbo_test.h"
#include "riding/keyboard_controls.h"
#include "scenes/bicycle.h"
#include "scenes/riding_hud.h"

namespace scenes {

using platform::Color;
using platform::Mat4;
using platform::Material;
using platform::Mesh;
using platform::Node;
using platform::Quat;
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

float testTrackFinish(const TestTrackLayout& l) {
  const float arc = l.curveRadius * l.curveDegrees * platform::kDeg2Rad;
  return std::max(0.0f, l.startStraight + arc + l.endStraight - l.runOut);
}

namespace {

constexpr float kStep = 2;  // m between centre-line points
// The ground is level across the track for this many metres either side of the centre line;
// beyond, the valley sides rise (they never meet a bicycle that stays on the track).
constexpr float kFlatHalfWidth = 7;

float hash(int x, int z) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(z) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float(h & 0xffff) / 65535.0f;
}

// Smooth value noise, about -1..1.
float noise(float x, float z) {
  const int ix = int(std::floor(x)), iz = int(std::floor(z));
  const float fx = x - float(ix), fz = z - float(iz);
  auto sm = [](float t) { return t * t * (3 - 2 * t); };
  const float a = hash(ix, iz), b = hash(ix + 1, iz), c = hash(ix, iz + 1), d = hash(ix + 1, iz + 1);
  const float v = (a * (1 - sm(fx)) + b * sm(fx)) * (1 - sm(fz)) + (c * (1 - sm(fx)) + d * sm(fx)) * sm(fz);
  return v * 2 - 1;
}

// Height of the valley side above the track level at `lateral` m from the centre line, m.
float valleySide(float x, float z, float lateral) {
  // A parabola that levels out 45 m from the flat (about 12 m up), then rolling hills.
  const float out = std::min(std::max(0.0f, std::fabs(lateral) - kFlatHalfWidth), 90.0f);
  const float ramp = platform::mathf::clamp01(out / 14);
  const float rise = out < 45 ? 0.006f * out * out : 12.15f + 0.54f * (out - 45) - 0.006f * (out - 45) * (out - 45);
  return rise + ramp * (2.5f * noise(x * 0.025f, z * 0.025f) + 1.0f * noise(x * 0.09f, z * 0.09f) + 1.0f);
}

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
// centre-line point, so the ground is level across the track and the slope runs along it;
// the valley sides rise beyond kFlatHalfWidth.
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
      const auto on = path.project(p);
      hf->heights[size_t(iz) * size_t(hf->countX) + size_t(ix)] =
          testTrackHeight(l, on.distance - l.runUp) + valleySide(p.x, p.z, on.lateral);
    }
  return hf;
}

Node& spawnPoint(platform::Scene& scene, const char* name, const TrackPath& path, const TestTrackLayout& l, float s,
                 int number) {
  Node& n = scene.createRoot(name);
  const float along = s + l.runUp;
  const Vec3 p = path.pointAt(along), ahead = path.pointAt(along + 2);
  // Body origin at axle height: a wheel radius and a little compressed travel above the ground.
  n.setPosition({p.x, testTrackHeight(l, s) + 0.4f, p.z});
  n.setEulerAngles({0, std::atan2(ahead.x - p.x, ahead.z - p.z) * platform::kRad2Deg, 0});
  n.addComponent<level::checkpoint>().Check = number;
  return n;
}

// ---- the look ----

std::shared_ptr<Material> lit(Color c, float gloss) {
  auto m = std::make_shared<Material>(platform::shaders::Standard, c);
  m->setFloat("_Glossiness", gloss);
  return m;
}

platform::MeshRenderer& addMesh(Node& n, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat, bool isStatic) {
  auto& r = n.addComponent<platform::MeshRenderer>(std::move(mesh), std::move(mat));
  r.isStatic = isStatic;
  return r;
}

// Where a point `lateral` m right of the centre line, `s` m from the start, lies (world),
// with the riding direction there.
struct Place {
  Vec3 at;
  Vec3 tangent;
  float yaw;  // degrees
};
Place placeBeside(const TrackPath& path, const TestTrackLayout& l, float s, float lateral) {
  const float along = s + l.runUp;
  const Vec3 p = path.pointAt(along), ahead = path.pointAt(along + 2);
  Vec3 t{ahead.x - p.x, 0, ahead.z - p.z};
  t = t.normalized();
  const Vec3 right{t.z, 0, -t.x};
  Place pl;
  pl.at = Vec3{p.x, testTrackHeight(l, s), p.z} + right * lateral;
  pl.tangent = t;
  pl.yaw = std::atan2(t.x, t.z) * platform::kRad2Deg;
  return pl;
}

void look(platform::Scene& scene) {
  Node& n = scene.createRoot("RenderSettings");
  auto& rs = n.addComponent<platform::RenderSettings>();
  rs.ambientColor = {0.50f, 0.54f, 0.62f, 1};
  rs.skyTopColor = {0.18f, 0.40f, 0.80f, 1};
  rs.skyHorizonColor = {0.74f, 0.84f, 0.95f, 1};
  rs.skyGroundColor = {0.35f, 0.40f, 0.33f, 1};
  rs.fogColor = {0.72f, 0.81f, 0.91f, 1};
  rs.fogDensity = 0.0032f;
  rs.terrainDetailDensity = 1;
  Node& sun = scene.createRoot("Sun");
  // High and a little to the right of the riding direction, so shadows fall forward-left.
  sun.setEulerAngles({48, -30, 0});
  auto& light = sun.addComponent<platform::Light>();
  light.type = platform::LightType::Directional;
  light.color = Color(1.0f, 0.95f, 0.84f);
  light.intensity = 1.05f;
}

// The dirt track: a wide ribbon of loose dirt with a darker worn line along the middle.
void trackSurface(platform::Scene& scene, const TrackPath& path) {
  std::vector<Vec3> line;
  std::vector<float> wide, worn;
  for (size_t i = 0; i < path.points.size(); ++i) {
    const Vec3& p = path.points[i];
    line.push_back(p);
    const float u = float(i) * kStep;
    wide.push_back(4.2f + 0.5f * std::sin(u * 0.045f) + 0.3f * std::sin(u * 0.13f));
    worn.push_back(1.3f + 0.25f * std::sin(u * 0.07f + 1));
  }
  Node& dirt = scene.createRoot("TrackSurface");
  addMesh(dirt, Mesh::ribbon(line, wide, 0.04f), lit(Color(0.56f, 0.43f, 0.30f), 0.02f), true).castShadows = false;
  Node& rut = scene.createRoot("TrackLine");
  addMesh(rut, Mesh::ribbon(line, worn, 0.06f), lit(Color(0.42f, 0.31f, 0.21f), 0.03f), true).castShadows = false;
}

// Pines and round trees on the valley sides, rocks along the track edge: every part static,
// so each material is one draw however many there are.
void forest(platform::Scene& scene, const TrackPath& path, const platform::Heightfield& hf, const TestTrackLayout& l) {
  auto bark = lit(Color(0.36f, 0.25f, 0.16f), 0.02f);
  auto pine = lit(Color(0.15f, 0.34f, 0.17f), 0.03f);
  auto leafy = lit(Color(0.32f, 0.52f, 0.19f), 0.03f);
  auto stone = lit(Color(0.46f, 0.45f, 0.43f), 0.06f);
  auto trunk = Mesh::cylinder(0.22f, 2.4f, 7), cone = Mesh::cone(1.6f, 4.6f, 9), cone2 = Mesh::cone(1.2f, 3.2f, 9),
       ball = Mesh::sphere(1.7f, 10, 7), rock = Mesh::sphere(1, 9, 6);
  Mesh trunks, pines, leaves, rocks;
  const float length = path.length() - l.runUp;
  for (int i = 0; i < 2600; ++i) {
    const float s = -l.runUp + hash(i, 3) * (length + l.runUp + 40);
    const float side = hash(i, 5) < 0.5f ? -1.0f : 1.0f;
    const float lateral = side * (9.5f + 55 * hash(i, 7) * hash(i, 7));
    const Place pl = placeBeside(path, l, s, lateral);
    const float x = pl.at.x, z = pl.at.z;
    if (x < hf.origin.x + 2 || x > hf.origin.x + hf.sizeX - 2 || z < hf.origin.z + 2 || z > hf.origin.z + hf.sizeZ - 2)
      continue;
    // Thin out the near edge so the track stays readable, and keep the start clear.
    if (std::fabs(lateral) < 14 && hash(i, 9) < 0.5f) continue;
    if (s < 8 && std::fabs(lateral) < 16) continue;
    const float scale = 0.75f + 0.6f * hash(i, 11);
    const Vec3 base{x, hf.heightAt(x, z) - 0.15f, z};
    const Quat yaw = Quat::angleAxis(hash(i, 13) * 360, Vec3::up());
    const Mat4 m = Mat4::trs(base, yaw, Vec3{scale, scale, scale});
    trunks.append(*trunk, m * Mat4::trs({0, 1.2f, 0}, {}, Vec3::one()));
    if (hash(i, 17) < 0.65f) {
      pines.append(*cone, m * Mat4::trs({0, 4.3f, 0}, {}, Vec3::one()));
      pines.append(*cone2, m * Mat4::trs({0, 6.2f, 0}, {}, Vec3::one()));
    } else {
      leaves.append(*ball, m * Mat4::trs({0, 3.7f, 0}, {}, Vec3{1, 0.9f, 1}));
    }
  }
  for (int i = 0; i < 150; ++i) {
    const float s = hash(i, 19) * length;
    const float lateral = (hash(i, 23) < 0.5f ? -1.0f : 1.0f) * (3.6f + 4 * hash(i, 29));
    const Place pl = placeBeside(path, l, s, lateral);
    const float size = 0.25f + 0.6f * hash(i, 31) * hash(i, 31);
    const Vec3 base{pl.at.x, hf.heightAt(pl.at.x, pl.at.z) - size * 0.25f, pl.at.z};
    rocks.append(*rock, Mat4::trs(base, Quat::angleAxis(hash(i, 37) * 360, Vec3::up()),
                                  Vec3{size * (1 + hash(i, 41)), size * 0.7f, size * (1 + hash(i, 43))}));
  }
  auto plant = [&](const char* name, Mesh& mesh, std::shared_ptr<Material> mat) {
    Node& n = scene.createRoot(name);
    addMesh(n, std::make_shared<Mesh>(std::move(mesh)), std::move(mat), true);
  };
  plant("Trunks", trunks, bark);
  plant("Pines", pines, pine);
  plant("Leafy", leaves, leafy);
  plant("Rocks", rocks, stone);
}

// A text board on the node's −z side (where riders come from).
void board(Node& parent, const char* name, const std::string& text, Vec3 at, Vec3 size, float em,
           std::shared_ptr<Material> face, Color ink) {
  Node& b = parent.addChild(name);
  b.setLocalPosition(at);
  addMesh(b, Mesh::box(size), std::move(face), false);
  Node& t = b.addChild("text");
  t.setLocalPosition({0, 0, -size.z * 0.5f - 0.01f});
  auto& tx = t.addComponent<platform::Text3D>();
  tx.text = text;
  tx.color = ink;
  tx.fontSize = 16;
  tx.characterSize = em * 10 / 16;
  tx.anchor = platform::TextAnchor::MiddleCenter;
  tx.alignment = platform::HAlign::Center;
}

// A gate across the track: two posts, a banner with `text`.
void gate(platform::Scene& scene, const char* name, const TrackPath& path, const TestTrackLayout& l, float s,
          const std::string& text, Color banner, Color ink) {
  const Place pl = placeBeside(path, l, s, 0);
  Node& g = scene.createRoot(name);
  g.setPosition(pl.at);
  g.setEulerAngles({0, pl.yaw, 0});
  auto post = lit(Color(0.20f, 0.21f, 0.23f), 0.4f);
  for (float x : {-3.4f, 3.4f}) {
    Node& p = g.addChild("post");
    p.setLocalPosition({x, 1.75f, 0});
    addMesh(p, Mesh::cylinder(0.09f, 3.5f, 10), post, false);
  }
  board(g, "banner", text, {0, 3.35f, 0}, {7.0f, 0.8f, 0.08f}, 0.5f, lit(banner, 0.2f), ink);
}

void distanceSigns(platform::Scene& scene, const TrackPath& path, const TestTrackLayout& l) {
  auto wood = lit(Color(0.42f, 0.29f, 0.18f), 0.05f);
  auto face = lit(Color(0.95f, 0.93f, 0.86f), 0.1f);
  const float length = path.length() - l.runUp;
  for (int m = 100; float(m) < length; m += 100) {
    const Place pl = placeBeside(path, l, float(m), -3.6f);
    Node& sign = scene.createRoot("Sign" + std::to_string(m));
    sign.setPosition(pl.at);
    sign.setEulerAngles({0, pl.yaw - 15, 0});
    Node& post = sign.addChild("post");
    post.setLocalPosition({0, 0.75f, 0.03f});
    addMesh(post, Mesh::box({0.08f, 1.5f, 0.08f}), wood, false);
    board(sign, "board", std::to_string(m) + " m", {0, 1.45f, 0}, {0.9f, 0.42f, 0.05f}, 0.24f, face,
          Color(0.10f, 0.12f, 0.16f));
  }
}

}  // namespace

void buildTestTrack(platform::Scene& scene) {
  const TestTrackLayout layout;

  Node& track = scene.createRoot("track");
  auto& path = track.addComponent<TrackPath>();
  path.points = centreLine(layout);

  look(scene);

  Node& ground = scene.createRoot("Terrain");
  ground.tag = "Terrain";
  auto& terrain = ground.addComponent<platform::TerrainCollider>();
  auto heights = terrainFor(layout, path);
  terrain.heightfield = heights;
  addMesh(ground, Mesh::terrain(*heights), lit(Color(0.40f, 0.57f, 0.27f), 0.02f), true);
  auto& grass = ground.addComponent<platform::Terrain>();
  grass.heightfield = heights;
  grass.detailColor = {0.38f, 0.56f, 0.22f, 1};
  trackSurface(scene, path);
  forest(scene, path, *heights, layout);
  gate(scene, "StartGate", path, layout, 2, "START", Color(0.10f, 0.22f, 0.48f), Color(1, 1, 1));
  gate(scene, "CheckpointGate", path, layout, layout.checkpointAt, "CHECKPOINT", Color(0.95f, 0.62f, 0.08f),
       Color(0.08f, 0.08f, 0.10f));
  gate(scene, "FinishGate", path, layout, testTrackFinish(layout), "FINISH", Color(0.92f, 0.92f, 0.90f),
       Color(0.06f, 0.06f, 0.08f));
  distanceSigns(scene, path, layout);

  Node& game = scene.createRoot("gameScenario");
  game.addChild("exhausted");  // child 0: the exhausted sound
  game.addComponent<riding::controlHub>();
  auto& controls = game.addComponent<riding::keyboardControls>();

  Node& start = spawnPoint(scene, "start", path, layout, 0, 0);
  Node& check1 = spawnPoint(scene, "checkpoint1", path, layout, layout.checkpointAt, 1);

  Node& bike = scene.createRoot("rigid_bike");
  bike.setPosition(start.position());
  bike.setRotation(start.rotation());
  riding::KelboTest& kelbo = buildBicycle(bike);
  wireBicycle(bike, game, {&start, &check1});
  controls.bike = &bike;
  // The pitch controls turn about kalk's right axis: a marker facing backwards, so that a
  // positive torque (pull-up, the joystick pushed up) lifts the front wheel.
  Node& kalk = bike.addChild("kalk");
  kalk.setLocalEulerAngles({0, 180, 0});
  controls.kalk = &kalk;

  buildRidingHud(scene, controls, &kelbo);
}

}  // namespace scenes
