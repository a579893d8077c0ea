#include "scenes/level_scene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "level/ghost_rider.h"
#include "level/carp_algila.h"
#include "level/checkpoint.h"
#include "level/finish.h"
#include "level/ses_control.h"
#include "level/sess.h"
#include "online/race_behaviours.h"
#include "online/remote_rider_interpolation.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/text/text3d.h"
#include "riding/control_hub.h"
#include "riding/kelbo_test.h"
#include "riding/keyboard_controls.h"
#include "scenes/bicycle.h"
#include "scenes/chase_camera.h"
#include "scenes/kit/kit.h"
#include "scenes/level_hud.h"
#include "scenes/level_character.h"
#include "scenes/level_table.h"
#include "world/yagmur_takip.h"

namespace scenes {

using platform::Color;
using platform::Mat4;
using platform::Mesh;
using platform::Node;
using platform::Quat;
using platform::Vec3;
using platform::mathf::clamp;
using platform::mathf::clamp01;
using platform::mathf::lerp;

namespace {

// ---- the ground ----

constexpr float kShoulder = 3.6f;     // m of the dirt's plane beyond each edge: a 2.5 m cell's diagonal
constexpr float kBlend = 5;           // m over which it eases into the valley
constexpr float kGroundSink = 0.12f;  // m the ground lies under the dirt's plane (the dirt lifts 0.04 more)

// The line by z: the track never turns back, so each z has one centre and one height.
struct LineByZ {
  float z0 = 0, dz = 1;
  std::vector<float> x, y;
  explicit LineByZ(const kit::Track& track) {
    const auto& pts = track.centreLine();
    z0 = pts.front().z;
    const float z1 = pts.back().z;
    const size_t n = size_t(std::ceil((z1 - z0) / dz)) + 1;
    x.resize(n), y.resize(n);
    size_t j = 0;
    for (size_t i = 0; i < n; ++i) {
      const float z = z0 + float(i) * dz;
      while (j + 2 < pts.size() && pts[j + 1].z < z) ++j;
      const Vec3 a = pts[j], b = pts[j + 1];
      const float t = b.z > a.z ? clamp01((z - a.z) / (b.z - a.z)) : 0;
      x[i] = a.x + (b.x - a.x) * t;
      y[i] = a.y + (b.y - a.y) * t;
    }
  }
  void at(float z, float& cx, float& cy) const {
    const float f = clamp((z - z0) / dz, 0, float(x.size() - 1));
    const size_t i = std::min(size_t(f), x.size() - 2);
    const float t = f - float(i);
    cx = x[i] + (x[i + 1] - x[i]) * t;
    cy = y[i] + (y[i + 1] - y[i]) * t;
  }
};

// The valley: flat beside the dirt, then sides that rise into rolling hills.
float valley(float x, float z, float lateral, uint32_t seed) {
  const float out = std::min(std::max(0.0f, lateral - 6), 110.0f);
  const float rise = out < 40 ? 0.008f * out * out : 12.8f + 0.45f * (out - 40);
  const float ramp = clamp01(out / 12);
  return rise + ramp * (2.5f * kit::valueNoise(x * 0.025f, z * 0.025f, seed) +
                        1.2f * kit::valueNoise(x * 0.08f, z * 0.08f, seed + 1) + 1.2f);
}

}  // namespace

kit::SurfaceStyle levelSurface(const LevelPlan& plan) {
  kit::SurfaceStyle style;
  for (const LevelFeature& f : plan.features)
    if (f.kind == LevelFeature::Kind::Bridge) style.gaps.push_back({f.from, f.to});
  return style;
}

kit::TerrainShape levelGroundShape(const kit::Track& track, uint32_t seed, float cell, float reach,
                                   const LevelPlan* plan) {
  const LineByZ byZ(track);
  kit::TerrainShape shape;
  shape.minX = shape.minZ = 1e9f;
  shape.maxX = shape.maxZ = -1e9f;
  for (const Vec3& q : track.centreLine()) {
    shape.minX = std::min(shape.minX, q.x), shape.maxX = std::max(shape.maxX, q.x);
    shape.minZ = std::min(shape.minZ, q.z), shape.maxZ = std::max(shape.maxZ, q.z);
  }
  shape.minX -= reach, shape.maxX += reach, shape.minZ -= reach * 0.6f, shape.maxZ += reach * 0.6f;
  shape.cell = cell;
  bool shaped = false;  // a stretch that reshapes the valley
  if (plan)
    for (const LevelFeature& f : plan->features)
      shaped = shaped || f.kind == LevelFeature::Kind::Bridge || f.kind == LevelFeature::Kind::Lake ||
               f.kind == LevelFeature::Kind::Ridge;
  if (!shaped) plan = nullptr;
  shape.height = [&track, byZ, seed, plan](float x, float z) {
    float cx = 0, cy = 0;
    byZ.at(z, cx, cy);
    const float lateral = std::fabs(x - cx) * 0.85f;  // across a line that runs up to 50° off z
    float ground = cy + valley(x, z, lateral, seed);
    bool carve = true;
    TrackPath::Projection pr;
    if (plan || lateral < 24) pr = track.project({x, 0, z});
    if (plan) ground = stretchGround(*plan, x, z, pr.distance, pr.lateral, cy, ground, carve);
    if (lateral >= 24 || !carve) return ground;
    // The dirt's own plane (its banking carried sideways) reaches a cell's diagonal beyond its
    // edges, so that every triangle of the drawn ground under the dirt lies in it; and that
    // plane is laid kGroundSink under the dirt, easing back over the blend, so that the
    // ground's coarser triangles across a berm stay below the dirt's finer ones.
    const float half = track.at(pr.distance).width * 0.5f + kShoulder;
    const float level = track.surfaceHeight(pr.distance, clamp(pr.lateral, -half, half)) - kGroundSink;
    const float t = clamp01((std::fabs(pr.lateral) - half) / kBlend);
    return level + (ground - level) * t * t * (3 - 2 * t);
  };
  return shape;
}

std::shared_ptr<platform::Heightfield> levelGround(const kit::Track& track, uint32_t seed, float cell, float reach,
                                                   const LevelPlan* plan) {
  return kit::sampleTerrain(levelGroundShape(track, seed, cell, reach, plan));
}

void keepStartViewClear(kit::Scatter& scatter, const kit::Track& track, const LevelPlan& plan) {
  for (float s : {plan.runUp - 12, plan.runUp - 2, plan.runUp + 8}) scatter.keepClear(track.place(s, 0).at, 14);
}

std::vector<kit::Scatter::Tree> levelTrees(const kit::Track& track, const LevelPlan& plan, const LevelRow& row) {
  const platform::Heightfield extent = kit::terrainExtent(levelGroundShape(track, row.seed, 2.5f, 75, &plan));
  kit::Scatter scatter(extent, &track, row.seed);
  keepStartViewClear(scatter, track, plan);
  reserveStretch(track, plan, row, scatter);
  plantLevelForest(scatter, track, row);
  return scatter.trees();
}

void plantLevelForest(kit::Scatter& scatter, const kit::Track& track, const LevelRow& row) {
  // Forest: close trees beside the dirt where a wide line meets them, more beyond.
  const float len = track.length();
  scatter.rocksAlong(int(len / 5), 4, 9, 0.25f, 0.8f);
  scatter.treesAlong(int(len * (0.25f + 0.2f * row.difficulty)), 5.5f, 12, 0.65f, 40);
  scatter.treesAlong(int(len * 1.1f), 12, 70, 0.65f, 40);
}

namespace {

// ---- obstacles: rocks on the dirt's edges (one draw, one collider) and the kit's fences ----

// Rocks half sunk at the dirt's edge over the garden, leaving the middle of the dirt clear.
void rockGarden(std::vector<kit::Stone>& rocks, const kit::Track& track, const LevelFeature& f, uint32_t seed,
                float difficulty) {
  const kit::Dice dice{seed};
  int i = 0;
  for (float s = f.from; s < f.to; s += dice.range(i, 1, 2.2f, 4.0f - 1.5f * difficulty), ++i) {
    const float half = track.at(s).width * 0.5f;
    const float side = f.side != 0 ? f.side : dice.sign(i, 2);
    const float lateral = side * dice.range(i, 3, std::max(1.9f, half - 0.4f), half + 1.0f);
    const kit::Place pl = track.place(s, lateral);
    const Vec3 size{dice.range(i, 4, 0.3f, 0.55f), dice.range(i, 5, 0.22f, 0.4f), dice.range(i, 6, 0.3f, 0.55f)};
    rocks.push_back({Mat4::trs(pl.at, Quat::euler(0, dice.range(i, 7, 0, 360), 0), size)});
  }
}

void buildObstacles(platform::Scene& scene, const kit::Track& track, const LevelPlan& plan, const LevelRow& row,
                    const kit::Palette& palette, const platform::Heightfield& ground, kit::Scatter& scatter) {
  std::vector<kit::Stone> rocks;
  std::shared_ptr<platform::Material> fenceMaterial;
  int i = 0;
  for (const LevelFeature& f : plan.features) {
    ++i;
    if (f.kind == LevelFeature::Kind::RockGarden) rockGarden(rocks, track, f, row.seed + uint32_t(i), row.difficulty);
    if (f.kind == LevelFeature::Kind::Fence) {
      const float lateral = f.side * (track.at((f.from + f.to) * 0.5f).width * 0.5f + 1.9f);
      Node& built = kit::fence(scene, track, "Fence" + std::to_string(i), f.from, f.to, lateral, &ground, 3, &scatter);
      // Every fence of the level in one material, so that the static batch draws them at once.
      if (auto* r = built.getComponent<platform::MeshRenderer>()) {
        if (!fenceMaterial) fenceMaterial = r->sharedMaterial();
        r->setSharedMaterial(fenceMaterial);
      }
    }
  }
  if (rocks.empty()) return;
  // One static mesh and one triangle collider (the whole stones) for every rock of the
  // level's gardens; drawn without what lies in the ground, coarser far away.
  Node& n = scene.createRoot("GardenRocks");
  const auto ball = Mesh::sphere(1, 8, 5);
  Mesh shape;
  kit::pileStones(shape, *ball, rocks, ground);
  auto mesh = std::make_shared<Mesh>();
  kit::pileStones(*mesh, *ball, rocks, ground, 0, kit::kStonesFarFrom);
  auto& collider = n.addComponent<platform::MeshCollider>();
  collider.vertices = shape.positions;
  collider.indices = shape.indices;
  kit::farStones(kit::addMesh(n, mesh, kit::lit(kit::shade(palette.rock, 0.92f), 0.05f), true), rocks, ground);
}

// ---- gates and triggers ----

// The spawn point `number` at `along` m: the body's origin at axle height over the dirt.
Node& spawnPoint(platform::Scene& scene, const std::string& name, const kit::Track& track, float along, int number) {
  Node& n = scene.createRoot(name);
  const kit::Place p = track.place(along, 0);
  n.setPosition(p.at + Vec3{0, 0.4f, 0});
  n.setEulerAngles({0, p.yaw, 0});
  if (number > 0) {
    n.addComponent<level::checkpoint>().Check = number;
    // Across the whole dirt and its shoulders, so that no line past the gate misses it.
    auto& volume = n.addComponent<platform::BoxCollider>();
    volume.size = {track.at(along).width + 5, 5, 1.5f};
    volume.isTrigger = true;
  }
  return n;
}

void addSound(platform::Scene& scene, Node& node, const char* clip, bool loop = false, float volume = 1) {
  auto& source = node.addComponent<platform::AudioSource>();
  source.playOnAwake = false;
  source.loop = loop;
  source.volume = volume;
  if (platform::AudioSystem* audio = scene.engine().services().audio) source.clip = audio->clip(clip);
}

platform::AudioSource& soundChild(platform::Scene& scene, Node& parent, const char* name, const char* clip,
                                  bool loop = false, float volume = 1) {
  Node& n = parent.addChild(name);
  addSound(scene, n, clip, loop, volume);
  return *n.getComponent<platform::AudioSource>();
}

// Tall striped poles either side of the finish, in the finish banner's red: a mark that reads
// against sky and forest from far up the track.
void finishMarkers(platform::Scene& scene, const kit::Track& track, float along) {
  Node& n = scene.createRoot("FinishMarkers");
  auto red = kit::lit(Color(0.86f, 0.10f, 0.08f), 0.3f);
  auto white = kit::lit(Color(0.96f, 0.96f, 0.94f), 0.3f);
  Mesh reds, whites;
  // The bands stand one on another: only the top one shows its cap.
  auto top = Mesh::cylinder(0.16f, 1, 10), band = std::make_shared<Mesh>(*top);
  std::vector<uint32_t> sides;
  for (size_t t = 0; t + 2 < top->indices.size(); t += 3)
    if (std::fabs(top->normals[top->indices[t]].y) < 0.5f)
      sides.insert(sides.end(), top->indices.begin() + long(t), top->indices.begin() + long(t) + 3);
  band->indices = std::move(sides);
  const float half = track.at(along).width * 0.5f + 2.4f;
  for (float side : {-1.0f, 1.0f}) {
    const kit::Place pl = track.place(along, side * half);
    for (int b = 0; b < 8; ++b)
      (b % 2 ? whites : reds)
          .append(b == 7 ? *top : *band, Mat4::trs(pl.at + Vec3{0, 0.5f + float(b), 0}, {}, Vec3::one()));
    Node& post = n.addChild("pole");
    post.setPosition(pl.at + Vec3{0, 4, 0});
    post.addComponent<platform::BoxCollider>().size = {0.35f, 8, 0.35f};
  }
  Node& r = n.addChild("red");
  kit::addMesh(r, std::make_shared<Mesh>(std::move(reds)), red, true);
  Node& w = n.addChild("white");
  kit::addMesh(w, std::make_shared<Mesh>(std::move(whites)), white, true);
}

// ---- weather that is more than the sky ----

// Appends a card that turns about the vertical to the camera (shaders::Card): `outline` its
// corners (x across, y up, m, counter-clockwise) about `at`, leaning `slope` m forward (+z)
// per metre up, each corner's normal in the card's frame (right, up, towards the camera)
// given by `normal`.
template <class Normal>
void addCard(Mesh& into, Vec3 at, const std::vector<platform::Vec2>& outline, float slope, Normal normal) {
  const uint32_t base = uint32_t(into.positions.size());
  for (const platform::Vec2& p : outline) {
    into.positions.push_back(at + Vec3{0, p.y, p.y * slope});
    into.uvs.push_back({p.x, 0});
    into.normals.push_back(normal(p));
  }
  for (uint32_t k = 1; k + 1 < outline.size(); ++k)
    into.indices.insert(into.indices.end(), {base, base + k, base + k + 1});
}

// Rain: streaks in a box that follows the bicycle (yagmurTakip keeps it above the rider).
// A streak is a card 16 mm wide that turns to the camera: the thin line of a 12 mm square
// rod (about as wide on screen, seen from any side) at a sixth of its triangles (900
// streaks in every frame).
void rain(platform::Scene& scene, Node& bike) {
  Node& n = scene.createRoot("Rain");
  n.addComponent<world::yagmurTakip>().RigidBikes = &bike;
  const kit::Dice dice{77};
  Mesh streaks;
  // 0.7 m long, leaning 8 degrees as it falls; lit as the face of a rod turned to a camera
  // that rides behind.
  const Vec3 half = Quat::euler(8, 0, 0) * Vec3{0, 0.35f, 0}, face = Quat::euler(8, 0, 0) * Vec3{0, 0, -1};
  const std::vector<platform::Vec2> streak = {
      {-0.008f, -half.y}, {0.008f, -half.y}, {0.008f, half.y}, {-0.008f, half.y}};
  for (int i = 0; i < 900; ++i) {
    const Vec3 at{dice.range(i, 1, -14, 14), dice.range(i, 2, -10, 2), dice.range(i, 3, -8, 22)};
    addCard(streaks, at, streak, half.z / half.y, [&](platform::Vec2) { return Vec3{0, face.y, -face.z}; });
  }
  Node& drops = n.addChild("streaks");
  auto mat = kit::lit(Color(0.72f, 0.78f, 0.86f, 0.55f), 0.6f);
  mat->setShader(platform::shaders::Card);
  kit::addMesh(drops, std::make_shared<Mesh>(std::move(streaks)), mat, false).castShadows = false;
  // The steady rain sound, everywhere alike.
  addSound(scene, n, "sounds/wind_low", true, 0.35f);
  n.getComponent<platform::AudioSource>()->playOnAwake = true;
}

// Snow: flakes around the rider, following as the rain does. A flake is a hexagon of 35 mm
// that turns to the camera, lit as the ball it stands for (its corners' normals lean out
// from its centre): under 9 pixels across from the chase camera, the same dot as a ball at
// a quarter of its triangles (700 flakes in every frame).
void snow(platform::Scene& scene, Node& bike) {
  Node& n = scene.createRoot("Snowfall");
  n.addComponent<world::yagmurTakip>().RigidBikes = &bike;
  const kit::Dice dice{91};
  constexpr float kRadius = 0.035f, kFacing = 0.6f;
  std::vector<platform::Vec2> hexagon;
  for (int k = 0; k < 6; ++k)
    hexagon.push_back(
        {kRadius * std::cos(float(k) * platform::kPi / 3), kRadius * std::sin(float(k) * platform::kPi / 3)});
  Mesh flakes;
  for (int i = 0; i < 700; ++i) {
    const Vec3 at{dice.range(i, 1, -14, 14), dice.range(i, 2, -10, 3), dice.range(i, 3, -8, 24)};
    addCard(flakes, at, hexagon, 0, [](platform::Vec2 p) {
      return (Vec3{p.x, p.y, 0} / kRadius + Vec3{0, 0, kFacing}).normalized();
    });
  }
  Node& f = n.addChild("flakes");
  auto mat = kit::lit(Color(0.97f, 0.98f, 1.0f), 0.1f);
  mat->setShader(platform::shaders::Card);
  kit::addMesh(f, std::make_shared<Mesh>(std::move(flakes)), mat, false).castShadows = false;
}

// Night: stars over the rider, a dome that follows as the rain does (near enough that the
// night's fog leaves them visible).
void stars(platform::Scene& scene, Node& bike) {
  Node& n = scene.createRoot("Stars");
  n.addComponent<world::yagmurTakip>().RigidBikes = &bike;
  const kit::Dice dice{123};
  // A star is 5 to 12 pixels across: a flat hexagon turned to the dome's centre, where the
  // camera rides, shows the same dot as a ball at a quarter of its triangles.
  Mesh hexagon;
  for (int k = 0; k < 6; ++k) {
    const float a = float(k) * platform::kPi / 3;
    hexagon.positions.push_back({std::cos(a), 0, std::sin(a)});
    hexagon.normals.push_back(Vec3::up());
  }
  for (uint32_t k = 1; k + 1 < 6; ++k) hexagon.indices.insert(hexagon.indices.end(), {0, k, k + 1});
  const Vec3 centre{0, -10, 0};
  // In eight sectors of the turn, each its own mesh: the view culls the sectors behind and
  // beside the camera, most of the sky's triangles.
  constexpr int kSectors = 8;
  Mesh dots[kSectors];
  for (int i = 0; i < 600; ++i) {
    const float yaw = dice.range(i, 1, 0, 2 * platform::kPi), pitch = dice.range(i, 2, 0.1f, 1.4f);
    const float r = dice.range(i, 3, 45, 60), size = dice.range(i, 4, 0.1f, 0.24f);
    const Vec3 at =
        centre + Vec3{std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)} * r;
    const Quat facing = Quat::fromToRotation(Vec3::up(), (centre - at).normalized());
    const int sector = std::clamp(int(yaw / (2 * platform::kPi) * kSectors), 0, kSectors - 1);
    dots[sector].append(hexagon, Mat4::trs(at, facing, Vec3{size, size, size}));
  }
  auto glow = std::make_shared<platform::Material>(platform::shaders::Unlit, Color(1, 0.98f, 0.92f));
  for (int k = 0; k < kSectors; ++k)
    kit::addMesh(n.addChild("sector" + std::to_string(k)), std::make_shared<Mesh>(std::move(dots[k])), glow, false)
        .castShadows = false;
}

// Night: the head lamp, a light that rides ahead of the bicycle and lights the dirt in front.
void headLamp(Node& bike) {
  Node& lamp = bike.addChild("headLamp");
  lamp.setLocalPosition({0, 1.6f, 6});
  auto& light = lamp.addComponent<platform::Light>();
  light.type = platform::LightType::Point;
  light.color = Color(1.0f, 0.95f, 0.82f);
  // Bright enough to read the dirt 20 m ahead, not so bright that the grass beside it burns
  // out to a flat lime.
  light.intensity = 1.7f;
  light.range = 22;
  lamp.layer = platform::layers::Bike;
}

}  // namespace

// ---- the level ----

namespace {

struct Built {
  Node* bike = nullptr;
  Node* game = nullptr;
  riding::KelboTest* kelbo = nullptr;
  riding::keyboardControls* controls = nullptr;
  level::finish* finish = nullptr;
  Node* finishNode = nullptr;
  Node* sensor = nullptr;
};

// The start, checkpoint and finish gates with the finish's markers; at night a lamp beside
// each gate.
void addGates(platform::Scene& scene, const kit::Track& track, const LevelPlan& plan, bool night,
              kit::Scatter& scatter) {
  const kit::GateStyle startStyle{.banner = {0.10f, 0.22f, 0.48f}, .ink = {1, 1, 1}, .glow = night};
  const kit::GateStyle checkStyle{.banner = {0.95f, 0.62f, 0.08f}, .ink = {0.08f, 0.08f, 0.10f}, .glow = night};
  const kit::GateStyle finishStyle{.banner = {0.86f, 0.10f, 0.08f}, .ink = {1, 1, 1}, .height = 4.6f, .glow = night};
  Node& startGate = kit::gate(scene, track, "StartGate", plan.runUp + 2, "START", startStyle, &scatter);
  std::vector<Node*> gates{&startGate};
  for (size_t i = 0; i < plan.checkpoints.size(); ++i)
    gates.push_back(&kit::gate(scene, track, "CheckpointGate" + std::to_string(i + 1), plan.checkpoints[i],
                               "CHECKPOINT", checkStyle, &scatter));
  Node& finishGate = kit::gate(scene, track, "FinishGate", plan.finishAt, "FINISH", finishStyle, &scatter);
  gates.push_back(&finishGate);
  finishMarkers(scene, track, plan.finishAt);
  if (night)
    for (size_t g = 0; g < gates.size(); ++g) {
      const float along = g == 0 ? plan.runUp + 2 : g + 1 == gates.size() ? plan.finishAt : plan.checkpoints[g - 1];
      const kit::Place pl = track.place(along, track.at(along).width * 0.5f + 1.6f);
      kit::lamp(scene, "GateLamp" + std::to_string(g), pl.at, 4.2f, 20, 2.4f, &scatter);
    }
}

// "gameScenario" with the controls, the spawn points and the bicycle on the first of them.
Built addRider(platform::Scene& scene, const kit::Track& track, const LevelPlan& plan) {
  Built b;
  Node& game = scene.createRoot("gameScenario");
  addSound(scene, game.addChild("exhausted"), "sounds/exhausted");
  addSound(scene, game, "sounds/drink");
  game.addComponent<riding::controlHub>();
  auto& controls = game.addComponent<riding::keyboardControls>();
  b.game = &game;
  b.controls = &controls;

  std::vector<Node*> spawns{&spawnPoint(scene, "start", track, plan.runUp, 0)};
  for (size_t i = 0; i < plan.checkpoints.size(); ++i) {
    Node& cp = spawnPoint(scene, "checkpoint" + std::to_string(i + 1), track, plan.checkpoints[i], int(i + 1));
    addSound(scene, cp, "sounds/checkpoint");
    spawns.push_back(&cp);
  }

  Node& bike = scene.createRoot("rigid_bike");
  bike.setPosition(spawns[0]->position());
  bike.setRotation(spawns[0]->rotation());
  riding::KelboTest& kelbo = buildBicycle(bike);
  wireBicycle(bike, game, spawns);
  controls.bike = &bike;
  Node& kalk = bike.addChild("kalk");
  kalk.setLocalEulerAngles({0, 180, 0});
  controls.kalk = &kalk;
  b.bike = &bike;
  b.kelbo = &kelbo;
  return b;
}

  // The crash detector: a volume around bicycle and rider, so that a tree, rock or post that
  // the frame, a wheel or the rider meets counts.
void addCrashSensor(Node& bike, Built& b) {
  Node& sensor = bike.addChild("crashSensor");
  sensor.layer = platform::layers::Bike;
  sensor.setLocalPosition({0, 0.55f, 0});
  auto& volume = sensor.addComponent<platform::BoxCollider>();
  volume.size = {0.7f, 1.5f, 1.9f};
  volume.isTrigger = true;
  auto& detector = sensor.addComponent<level::carpAlgila>();
  detector.bikeRigid = bike.getComponent<platform::RigidBody>();
  detector.test = bike.find("signal");
  b.sensor = &sensor;
}

  // Sounds of the ride.
void addRideSounds(platform::Scene& scene, Node& bike, Node& game) {
  auto& ses = bike.addComponent<level::sesControl>();
  ses.bike = bike.getComponent<platform::RigidBody>();
  ses.test = bike.find("signal");
  ses.gameSenario = &game;
  if (Node* cam = bike.find("chase_camera")) ses.anaKamera = cam->getComponent<platform::Camera>();
  ses.temasSesi = &soundChild(scene, bike, "rollSound", "sounds/roll", true);
  ses.rüzgarSesi = &soundChild(scene, bike, "windSound", "sounds/wind_low", true, 0);
  ses.rüzgarSesi2 = &soundChild(scene, bike, "windSound2", "sounds/wind_high", true, 0);
  ses.zincirSesi = &soundChild(scene, bike, "chainSound", "sounds/chain", true);
  ses.kazaAdamSes = &soundChild(scene, bike, "crySound", "sounds/cry");
  ses.carpmaSesi = {nullptr, &soundChild(scene, bike, "crash1", "sounds/crash1"),
                    &soundChild(scene, bike, "crash2", "sounds/crash2"),
                    &soundChild(scene, bike, "crash3", "sounds/crash3")};
  scene.createRoot("sound").addComponent<level::sess>();
}

  // The finish trigger across the gate.
void addFinishTrigger(platform::Scene& scene, const kit::Track& track, const LevelPlan& plan, const LevelRow& row,
                      Built& b) {
  Node& sensor = *b.sensor;
  riding::keyboardControls& controls = *b.controls;
  Node& finishNode = scene.createRoot("finish");
  const kit::Place fp = track.place(plan.finishAt, 0);
  finishNode.setPosition(fp.at + Vec3{0, 1.5f, 0});
  finishNode.setEulerAngles({0, fp.yaw, 0});
  auto& finishVolume = finishNode.addComponent<platform::BoxCollider>();
  finishVolume.size = {track.at(plan.finishAt).width + 6, 4, 1.5f};
  finishVolume.isTrigger = true;
  addSound(scene, finishNode, "sounds/finish");
  auto& line = finishNode.addComponent<level::finish>();
  line.CarpmaAliglaayci = &sensor;
  line.runTimer = &controls;
  line.ScoreTablo = row.ScoreTablo;
  line.ZamanEniyi = row.ZamanEniyi;
  line.NormalZaman = row.NormalZaman;
  line.EnIyiPara = row.EnIyiPara;
  line.OrtaPara = row.OrtaPara;
  line.EnKotuPara = row.EnKotuPara;
  b.finish = &line;
  b.finishNode = &finishNode;
}

// The crowns near the dirt that the riding camera keeps out of (their trunks collide, the
// crowns do not).
void keepChaseOutOfCrowns(Node& bike, const kit::Track& track, const kit::Scatter& scatter) {
  if (Node* cam = bike.find("chase_camera"))
    if (auto* chase = cam->getComponent<ChaseCamera>())
      for (const kit::Scatter::Tree& t : scatter.trees())
        if (track.clearance(t.at) < 14)
          chase->occluders.push_back({t.at.x, t.at.z, kit::Scatter::kCrownRadius * t.scale * 1.1f,
                                      t.at.y + 1.6f * t.scale, t.at.y + 8.5f * t.scale});
}

Built buildRun(platform::Scene& scene, const LevelRow& row) {
  const LevelPlan plan = planLevel(row);
  const kit::Track track(plan.shape);
  const kit::WeatherLook& look = kit::weatherLook(row.weather);
  kit::applyLook(scene, look);

  auto heights = levelGround(track, row.seed, 2.5f, 75, &plan);
  kit::buildTerrain(scene, heights, look.palette, &track, {.coarsestFrom = kit::coarsestGroundFrom(look.fogDensity)});
  kit::buildTrack(scene, track, surfacePalette(look.palette, row), levelSurface(plan));
  kit::Scatter scatter(*heights, &track, row.seed);
  keepStartViewClear(scatter, track, plan);

  const bool night = row.weather == kit::Weather::Night;
  addGates(scene, track, plan, night, scatter);
  buildObstacles(scene, track, plan, row, look.palette, *heights, scatter);
  reserveStretch(track, plan, row, scatter);
  buildStretch(scene, track, plan, row, *heights, look.palette, scatter);

  plantLevelForest(scatter, track, row);
  scatter.cardsFrom = kit::fogLeaves(0.25f, look.fogDensity);
  scatter.build(scene, look.palette);

  Built b = addRider(scene, track, plan);
  Node& bike = *b.bike;
  addCrashSensor(bike, b);
  addRideSounds(scene, bike, *b.game);
  addFinishTrigger(scene, track, plan, row, b);

  if (row.weather == kit::Weather::Rain) rain(scene, bike);
  if (row.weather == kit::Weather::Snow) snow(scene, bike);
  if (night) {
    headLamp(bike);
    stars(scene, bike);
  }

  // The view of the crash once the riding camera is off.
  addCrashView(scene, bike);
  keepChaseOutOfCrowns(bike, track, scatter);
  return b;
}

}  // namespace

// The best run of the level riding along (level/ghost_rider.h): drawn only, on its own layer.
void addGhost(platform::Scene& scene, Node& bike, riding::keyboardControls& controls, int level) {
  Node& root = scene.createRoot("GhostRider");
  root.layer = platform::layers::Ghost;
  auto& ghost = root.addComponent<level::GhostRider>();
  ghost.bike = &bike;
  ghost.controls = &controls;
  ghost.scene = level;
}

void buildLevel(platform::Scene& scene, int index) {
  const LevelRow& row = levelTable()[size_t(std::clamp(index, 0, kLevelTableSize - 1))];
  Built b = buildRun(scene, row);
  buildLevelHud(scene, *b.controls, *b.kelbo, *b.finish, *b.sensor, false);
  addGhost(scene, *b.bike, *b.controls, index + 1);
}

void buildRaceTrack(platform::Scene& scene) {
  Built b = buildRun(scene, raceTrackRow());
  buildLevelHud(scene, *b.controls, *b.kelbo, *b.finish, *b.sensor, true);

  // The opponent: a second bicycle beside the start under the root tagged "iki" (its first
  // child is the moving body the race messages place), moved by the online code once
  // connected; until then it stands kinematic and still.
  Node& remoteRoot = scene.createRoot("remote_rider");
  remoteRoot.tag = "iki";
  Node& remote = remoteRoot.addChild("remote_bike");
  remote.setPosition(b.bike->position() + b.bike->right() * 1.6f);
  remote.setRotation(b.bike->rotation());
  buildBicycle(remote, {}, {.frame = {0.10f, 0.45f, 0.85f, 1}, .rider = 1});
  if (auto* k = remote.getComponent<riding::KelboTest>()) k->setEnabled(false);
  if (auto* rb = remote.getComponent<platform::RigidBody>()) rb->isKinematic = true;
  if (Node* cam = remote.find("chase_camera")) cam->setActive(false);
  remote.addComponent<online::RemoteRiderInterpolation>();
  // A ghost: both riders start on the same line of their own tracks, so the opponent's
  // bicycle is placed onto the local one at once; it must not knock it down or block it.
  std::vector<Node*> parts{&remote};
  while (!parts.empty()) {
    Node* n = parts.back();
    parts.pop_back();
    n->layer = platform::layers::RemoteRider;
    for (const auto& c : n->children()) parts.push_back(c.get());
  }
  if (auto* physics = scene.engine().services().physics)
    for (int other = 0; other < 32; ++other) physics->ignoreLayerCollision(platform::layers::RemoteRider, other);
  // The opponent's name above its bicycle.
  Node& label = remote.addChild("opponent_label");
  label.setLocalPosition({0, 2.4f, 0});
  auto& name = label.addComponent<platform::Text3D>();
  name.anchor = platform::TextAnchor::MiddleCenter;
  name.alignment = platform::HAlign::Center;
  name.characterSize = 0.1f;
  label.addComponent<online::MPIkinciOyuncu>().kim = &label;

  // The local rider's root carries the race sender; its first child, the bicycle, is the
  // moving body whose pose goes out every frame. The finish line sends the finish message.
  Node& local = scene.createRoot("local_rider");
  b.bike->setParent(&local, true);
  auto& sender = local.addComponent<online::CokOyuncuHareket>();
  b.finishNode->addComponent<online::bitisyolla>().cokoyuncu = &sender;
  // The lead display, measured from the local bicycle.
  auto& lead = b.bike->addComponent<online::multiMesafe>();
  lead.OtherPlayer = &remote;
  lead.Bitis = b.finishNode;
  if (b.controls->Canvas) lead.te = b.controls->Canvas->findDeep("LeadText");
}

}  // namespace scenes
