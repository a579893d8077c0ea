#include "scenes/level_character.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/core/heightfield.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "scenes/kit/kit.h"
#include "scenes/level_scene.h"
#include "scenes/level_table.h"
#include "world/water_wave_scroll.h"

namespace scenes {

using platform::Color;
using platform::Mat4;
using platform::Mesh;
using platform::Node;
using platform::Quat;
using platform::Vec3;
using platform::mathf::clamp01;

namespace {

// Every bend of the line that opens upwards stays under 0.045 1/m: across a 2.5 m cell's
// diagonal the ground sampled under it then lies within 0.07 m of it (the ground's sink covers
// that); the lips, which bend the other way, may be sharp.
constexpr float kBend = 0.045f;
constexpr float kFlight = 4.9f / (15.0f * 15);  // 1/m: the fall of a flight at 54 km/h, g / 2v^2
constexpr float kUnder = 2.2f;                  // m the landing lies under that flight ...
constexpr float kUnderOver = 18;                // ... reached this far beyond the lip (m)
constexpr float kLanding = 26;                  // m of landing beyond the lip
constexpr float kDropSlope = 0.32f;             // a drop-off's landing, m down per m over the line ...
constexpr float kDropLanding = 12;              // ... for this many m

float smooth(float t) {
  t = clamp01(t);
  return t * t * (3 - 2 * t);
}

// A kicker of lip height h: its slope at the lip and its length for a ramp bent at kBend.
float launchOf(float h) { return std::sqrt(2 * h * kBend); }
float rampOf(float h) { return 2 * h / launchOf(h); }

// The landing beyond the lip at x m.
float landing(float x, float h, bool kicker) {
  if (!kicker) return -kDropSlope * x;
  return h + launchOf(h) * x - kFlight * x * x - kUnder * smooth(x / kUnderOver);
}
float landingSlope(float x, float h, bool kicker) { return kicker ? launchOf(h) - 2 * kFlight * x : -kDropSlope; }
float landingLength(bool kicker) { return kicker ? kLanding : kDropLanding; }
// The ease: from the landing's slope to the line's, bent at kBend.
float easeOf(float h, bool kicker) { return std::fabs(landingSlope(landingLength(kicker), h, kicker)) / kBend; }

}  // namespace

float jumpLength(float size, bool kicker) {
  return (kicker ? rampOf(size) : 0) + landingLength(kicker) + easeOf(size, kicker);
}

float jumpProfile(float u, float size, bool kicker) {
  const float ramp = kicker ? rampOf(size) : 0;
  if (u <= 0) return 0;
  // The kicker: a curve steepening to its lip.
  if (u < ramp) return size * (u / ramp) * (u / ramp);
  const float x = u - ramp, land = landingLength(kicker);
  if (x < land) return landing(x, size, kicker);
  const float end = landing(land, size, kicker), slope = landingSlope(land, size, kicker);
  const float ease = easeOf(size, kicker), w = std::min(x - land, ease);
  return end + slope * w - slope * w * w / (2 * ease);
}

kit::Palette surfacePalette(const kit::Palette& weather, const LevelRow& row) {
  kit::Palette p = weather;
  Color dirt = p.dirt, edge = p.dirtEdge, worn = p.worn;
  switch (row.surface) {
    case LevelSurface::Loam:
      return p;
    case LevelSurface::Gravel:
      dirt = {0.56f, 0.54f, 0.50f}, edge = {0.44f, 0.43f, 0.40f}, worn = {0.47f, 0.45f, 0.42f};
      break;
    case LevelSurface::RedEarth:
      dirt = {0.62f, 0.36f, 0.22f}, edge = {0.48f, 0.30f, 0.20f}, worn = {0.52f, 0.29f, 0.17f};
      break;
    case LevelSurface::Sand:
      dirt = {0.78f, 0.68f, 0.48f}, edge = {0.66f, 0.58f, 0.42f}, worn = {0.68f, 0.58f, 0.40f};
      break;
    case LevelSurface::Mud:
      dirt = {0.30f, 0.22f, 0.15f}, edge = {0.26f, 0.21f, 0.14f}, worn = {0.22f, 0.16f, 0.11f};
      break;
  }
  // The weather still shows on it: snow and night tint every dirt alike.
  p.dirt = kit::blend(p.dirt, dirt, 0.7f);
  p.dirtEdge = kit::blend(p.dirtEdge, edge, 0.7f);
  p.worn = kit::blend(p.worn, worn, 0.7f);
  return p;
}

float stretchGround(const LevelPlan& plan, float x, float z, float along, float lateral, float line, float ground,
                    bool& carve) {
  (void)x;
  carve = true;
  for (const LevelFeature& f : plan.features) {
    switch (f.kind) {
      case LevelFeature::Kind::Bridge: {
        // A gorge across the valley under the deck: walls 3 m inside the deck's ends, 10 m deep.
        const float half = (f.to - f.from) * 0.5f - 3;
        const float t = std::fabs(z - f.mark) / std::max(half, 1.0f);
        if (t < 1.6f) ground -= 10 * (1 - smooth((t - 0.55f) / 0.45f));
        if (along > f.from + 1 && along < f.to - 1 && t < 1) carve = false;
        break;
      }
      case LevelFeature::Kind::Lake: {
        // The lake's side falls to its bed 2 m under the water from 6 m beyond the dirt, for
        // 60 m across; beyond, the valley's slope rises again.
        if (lateral * f.side <= 0) break;
        const float fade = smooth((along - f.from + 25) / 25) * smooth((f.to + 25 - along) / 25);
        const float across = std::fabs(lateral);
        const float in = smooth((across - 7) / 8) * (1 - smooth((across - 62) / 20));
        const float bed = f.mark - 2;
        ground += (bed - ground) * in * fade;
        break;
      }
      case LevelFeature::Kind::Ridge: {
        // The valley's sides turned down: the ground falls away either side of the line.
        const float fade = smooth((along - f.from + 40) / 40) * smooth((f.to + 40 - along) / 40);
        const float out = std::max(0.0f, std::fabs(lateral) * 0.85f - 6);
        const float fall = line - 0.25f * out - 0.004f * out * out;
        ground += (fall - ground) * fade;
        break;
      }
      default:
        break;
    }
  }
  return ground;
}

namespace {

std::shared_ptr<platform::Material> timber() { return kit::lit(Color(0.45f, 0.32f, 0.2f), 0.05f); }

// A lookout tower: four legs, a platform and a pointed roof, 12 m tall.
void tower(platform::Scene& scene, const std::string& name, Vec3 foot, float yaw) {
  Node& n = scene.createRoot(name);
  n.setPosition(foot);
  n.setEulerAngles({0, yaw, 0});
  Mesh legs, roof;
  const auto leg = Mesh::box({0.35f, 10, 0.35f});
  for (float sx : {-1.4f, 1.4f})
    for (float sz : {-1.4f, 1.4f}) legs.append(*leg, Mat4::trs({sx, 5, sz}, {}, Vec3::one()));
  legs.append(*Mesh::box({3.6f, 0.3f, 3.6f}), Mat4::trs({0, 9.6f, 0}, {}, Vec3::one()));
  legs.append(*Mesh::box({3.6f, 1.0f, 0.12f}), Mat4::trs({0, 10.3f, 1.75f}, {}, Vec3::one()));
  legs.append(*Mesh::box({3.6f, 1.0f, 0.12f}), Mat4::trs({0, 10.3f, -1.75f}, {}, Vec3::one()));
  roof.append(*Mesh::cone(2.8f, 2.4f, 4), Mat4::trs({0, 12.6f, 0}, Quat::euler(0, 45, 0), Vec3::one()));
  kit::addMesh(n.addChild("frame"), std::make_shared<Mesh>(std::move(legs)), timber(), true);
  kit::addMesh(n.addChild("roof"), std::make_shared<Mesh>(std::move(roof)), kit::lit(Color(0.62f, 0.16f, 0.12f)), true);
  n.addComponent<platform::BoxCollider>().size = {3.2f, 20, 3.2f};
}

// A log cabin with a pitched roof and a chimney.
void cabin(platform::Scene& scene, const std::string& name, Vec3 foot, float yaw) {
  Node& n = scene.createRoot(name);
  n.setPosition(foot);
  n.setEulerAngles({0, yaw, 0});
  Mesh walls, roof;
  walls.append(*Mesh::box({6, 3, 4.5f}), Mat4::trs({0, 1.3f, 0}, {}, Vec3::one()));
  walls.append(*Mesh::box({0.7f, 2.2f, 0.7f}), Mat4::trs({1.8f, 4.4f, 0.8f}, {}, Vec3::one()));
  // The roof: two slabs leaning on the ridge.
  for (float side : {-1.0f, 1.0f})
    roof.append(*Mesh::box({6.6f, 0.2f, 3.3f}),
                Mat4::trs({0, 3.55f, side * 1.2f}, Quat::euler(side * 32, 0, 0), Vec3::one()));
  kit::addMesh(n.addChild("walls"), std::make_shared<Mesh>(std::move(walls)), timber(), true);
  kit::addMesh(n.addChild("roof"), std::make_shared<Mesh>(std::move(roof)), kit::lit(Color(0.3f, 0.3f, 0.34f)), true);
  n.addComponent<platform::BoxCollider>().size = {6, 6, 4.5f};
}

// A ring of standing stones, 3 to 4.5 m tall.
void stones(platform::Scene& scene, const std::string& name, Vec3 centre, const kit::Palette& palette,
            const platform::Heightfield& ground) {
  Node& n = scene.createRoot(name);
  Mesh ring;
  const auto slab = Mesh::box({1.2f, 1, 0.7f});
  for (int k = 0; k < 7; ++k) {
    const float a = float(k) * 2 * platform::kPi / 7, tall = 3 + 1.5f * float(k % 3) / 2;
    const Vec3 at{centre.x + 5 * std::cos(a), 0, centre.z + 5 * std::sin(a)};
    const float y = ground.heightAt(at.x, at.z);
    ring.append(
        *slab, Mat4::trs({at.x, y + tall * 0.45f, at.z}, Quat::euler(0, -a * platform::kRad2Deg, 4), Vec3{1, tall, 1}));
  }
  kit::addMesh(n, std::make_shared<Mesh>(std::move(ring)), kit::lit(kit::shade(palette.rock, 0.85f), 0.05f), true);
}

}  // namespace

namespace {

struct LandmarkPlace {
  Vec3 foot;  // x, z (y from the ground when built)
  float yaw;
  LevelLandmark kind;
  Vec3 seenFrom;  // on the line, where the window through the forest opens
};

// Two landmarks some 40 to 60 m off the line, at 30 and 72 % of the way, on its open side.
std::vector<LandmarkPlace> landmarks(const kit::Track& track, const LevelPlan& plan, const LevelRow& row) {
  std::vector<LandmarkPlace> out;
  const kit::Dice dice{row.seed + 29u};
  for (int i = 0; i < 2; ++i) {
    const float along = plan.finishAt * (i == 0 ? 0.3f : 0.72f);
    float side = dice.sign(i, 1);
    for (const LevelFeature& f : plan.features)
      if (f.kind == LevelFeature::Kind::Lake) side = -f.side;
    const kit::Place pl = track.place(along, side * dice.range(i, 2, 40, 60));
    const LevelLandmark kind =
        i == 0 ? row.landmark : (row.landmark == LevelLandmark::Tower ? LevelLandmark::Cabin : LevelLandmark::Tower);
    out.push_back({pl.at, pl.yaw, kind, track.place(along - 30, 0).at});
  }
  return out;
}

}  // namespace

void reserveStretch(const kit::Track& track, const LevelPlan& plan, const LevelRow& row, kit::Scatter& scatter) {
  for (const LevelFeature& f : plan.features) {
    if (f.kind == LevelFeature::Kind::Lake)
      for (float d = f.from - 20; d <= f.to + 20; d += 12) scatter.keepClear(track.place(d, f.side * 36).at, 28);
    // Open either side of a ridge: the view falls away to the valleys.
    if (f.kind == LevelFeature::Kind::Ridge)
      for (float d = f.from; d <= f.to; d += 8) scatter.keepClear(track.place(d, 0).at, 22);
    if (f.kind == LevelFeature::Kind::Tunnel) {
      // Pines shoulder to shoulder either side of the dirt.
      const kit::Dice dice{row.seed + 17u};
      int i = 0;
      for (float d = f.from; d <= f.to; d += 3.2f, ++i)
        for (float side : {-1.0f, 1.0f}) {
          const float scale = dice.range(i, side > 0 ? 1 : 2, 1.0f, 1.35f);
          const float lateral = track.at(d).width * 0.5f + kit::Scatter::kCrownRadius * scale + 0.7f;
          scatter.addTree(track.place(d + dice.range(i, 3, -0.8f, 0.8f), side * lateral).at, kit::TreeKind::Pine, scale,
                          dice.range(i, 4, 0, 360));
        }
    }
  }
  // Nothing to hit beside a jump's landing.
  for (const LevelFeature& f : plan.features)
    if (f.kind == LevelFeature::Kind::Kicker || f.kind == LevelFeature::Kind::Drop)
      for (float d = f.from; d <= f.to; d += 5) scatter.keepClear(track.place(d, 0).at, track.at(d).width * 0.5f + 7);
  for (const LandmarkPlace& l : landmarks(track, plan, row)) {
    scatter.keepClear(l.foot, l.kind == LevelLandmark::Stones ? 9 : 7);
    // A window through the forest from the line.
    for (float t = 0.25f; t < 0.95f; t += 0.15f) scatter.keepClear(l.seenFrom + (l.foot - l.seenFrom) * t, 6);
  }
}

void buildStretch(platform::Scene& scene, const kit::Track& track, const LevelPlan& plan, const LevelRow& row,
                  const platform::Heightfield& ground, const kit::Palette& palette, kit::Scatter& scatter) {
  int k = 0;
  for (const LevelFeature& f : plan.features) {
    ++k;
    if (f.kind == LevelFeature::Kind::Bridge)
      kit::bridge(scene, track, "Bridge" + std::to_string(k), f.from, f.to, &ground, &scatter);
    if (f.kind == LevelFeature::Kind::TrackRocks)
      scatter.rockGarden(int((f.to - f.from) * 1.1f), f.from, f.to, 0.12f, 0.28f);
    if (f.kind == LevelFeature::Kind::Lake) {
      // The water: a sheet along the stretch on the lake's side, level at f.mark.
      const float mid = (f.from + f.to) * 0.5f, len = f.to - f.from + 50;
      const kit::Place c = track.place(mid, f.side * 38);
      Node& lake = scene.createRoot("Water");
      lake.layer = platform::layers::Water;
      lake.setPosition({c.at.x, f.mark, c.at.z});
      lake.setEulerAngles({0, c.yaw, 0});
      auto& water = lake.addComponent<platform::MeshRenderer>(Mesh::plane(64, len, 8), platform::makeWaterMaterial());
      water.castShadows = false;
      lake.addComponent<world::WaterWaveScroll>();
    }
  }
  int i = 0;
  for (const LandmarkPlace& l : landmarks(track, plan, row)) {
    const Vec3 foot{l.foot.x, ground.heightAt(l.foot.x, l.foot.z), l.foot.z};
    const std::string name = "Landmark" + std::to_string(++i);
    if (l.kind == LevelLandmark::Tower) tower(scene, name, foot, l.yaw + 20);
    if (l.kind == LevelLandmark::Cabin) cabin(scene, name, foot, l.yaw - 70);
    if (l.kind == LevelLandmark::Stones) stones(scene, name, foot, palette, ground);
  }
}

}  // namespace scenes
