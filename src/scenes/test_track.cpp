#include "scenes/test_track.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "level/checkpoint.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "riding/control_hub.h"
#include "riding/kelbo_test.h"
#include "riding/keyboard_controls.h"
#include "scenes/bicycle.h"
#include "scenes/kit/kit.h"
#include "scenes/riding_hud.h"

namespace scenes {

using platform::Color;
using platform::Node;
using platform::Vec3;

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
constexpr uint32_t kSeed = 0;  // the valley's hills, the forest and the rocks

// Height of the valley side above the track level at `lateral` m from the centre line, m.
float valleySide(float x, float z, float lateral) {
  // A parabola that levels out 45 m from the flat (about 12 m up), then rolling hills.
  const float out = std::min(std::max(0.0f, std::fabs(lateral) - kFlatHalfWidth), 90.0f);
  const float ramp = platform::mathf::clamp01(out / 14);
  const float rise = out < 45 ? 0.006f * out * out : 12.15f + 0.54f * (out - 45) - 0.006f * (out - 45) * (out - 45);
  return rise + ramp * (2.5f * kit::valueNoise(x * 0.025f, z * 0.025f, kSeed) +
                        1.0f * kit::valueNoise(x * 0.09f, z * 0.09f, kSeed) + 1.0f);
}

// The centre line from `runUp` m behind the start to the end: straight along +z, the curve to
// the right, straight again; y carries the ground height. The dirt's width wanders a little.
kit::TrackShape shapeOf(const TestTrackLayout& l) {
  kit::TrackShape shape;
  shape.step = kStep;
  shape.smooth = false;  // already a dense line
  auto add = [&](float x, float z, float s) {
    const float u = s + l.runUp;
    shape.points.push_back(
        {{x, testTrackHeight(l, s), z}, 4.2f + 0.5f * std::sin(u * 0.045f) + 0.3f * std::sin(u * 0.13f)});
  };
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
  return shape;
}

// Terrain over the whole line: the height of each sample is the track height at its nearest
// centre-line point, so the ground is level across the track and the slope runs along it;
// the valley sides rise beyond kFlatHalfWidth.
std::shared_ptr<platform::Heightfield> terrainFor(const TestTrackLayout& l, const kit::Track& track) {
  kit::TerrainShape shape;
  shape.minX = shape.minZ = 1e9f;
  shape.maxX = shape.maxZ = -1e9f;
  for (const Vec3& p : track.centreLine()) {
    shape.minX = std::min(shape.minX, p.x), shape.maxX = std::max(shape.maxX, p.x);
    shape.minZ = std::min(shape.minZ, p.z), shape.maxZ = std::max(shape.maxZ, p.z);
  }
  constexpr float margin = 60;
  shape.minX -= margin, shape.maxX += margin, shape.minZ -= margin, shape.maxZ += margin;
  // 2.5 m as the levels: the ground by the dirt is level across and even along, where a finer
  // grid changes no height, and the valley sides are seen from afar.
  shape.cell = 2.5f;
  shape.height = [&](float x, float z) {
    const auto on = track.project({x, 0, z});
    return testTrackHeight(l, on.distance - l.runUp) + valleySide(x, z, on.lateral);
  };
  return kit::sampleTerrain(shape);
}

Node& spawnPoint(platform::Scene& scene, const char* name, const kit::Track& track, const TestTrackLayout& l, float s,
                 int number) {
  Node& n = scene.createRoot(name);
  const kit::Place p = track.place(s + l.runUp, 0);
  // Body origin at axle height: a wheel radius and a little compressed travel above the ground.
  n.setPosition({p.at.x, testTrackHeight(l, s) + 0.4f, p.at.z});
  n.setEulerAngles({0, p.yaw, 0});
  n.addComponent<level::checkpoint>().Check = number;
  return n;
}

// Pines and round trees on the valley sides, fewer near the track and none in the view from
// the start; rocks along the track's edges.
void forest(platform::Scene& scene, const kit::Track& track, const TestTrackLayout& l, const kit::Palette& palette,
            kit::Scatter& scatter) {
  scatter.rocksAlong(150, 3.6f, 7.6f, 0.25f, 0.85f);
  for (float s : {-12.0f, -2.0f, 8.0f}) scatter.keepClear(track.place(s + l.runUp, 0).at, 15);
  scatter.treesAlong(380, 9.5f, 14, 0.65f, 40);
  scatter.treesAlong(1860, 14, 64.5f, 0.65f, 40);
  scatter.build(scene, palette);
}

// A sound source for a shipped clip, silent until the riding code plays it. Without an audio
// service (a bare test world) the source has no clip.
void addSound(platform::Scene& scene, Node& node, const char* clip) {
  auto& source = node.addComponent<platform::AudioSource>();
  source.playOnAwake = false;
  if (platform::AudioSystem* audio = scene.engine().services().audio) source.clip = audio->clip(clip);
}

}  // namespace

void buildTestTrack(platform::Scene& scene) {
  const TestTrackLayout layout;
  const kit::Track track(shapeOf(layout));
  const kit::WeatherLook& look = kit::weatherLook(kit::Weather::Sunny);
  kit::applyLook(scene, look);

  auto heights = terrainFor(layout, track);
  kit::buildTerrain(scene, heights, look.palette, &track, {.coarsestFrom = kit::coarsestGroundFrom(look.fogDensity)});
  kit::buildTrack(scene, track, look.palette);
  kit::Scatter scatter(*heights, &track, kSeed);

  auto along = [&](float s) { return s + layout.runUp; };  // from the start to along the line
  kit::gate(scene, track, "StartGate", along(2), "START", {}, &scatter);
  kit::gate(scene, track, "CheckpointGate", along(layout.checkpointAt), "CHECKPOINT",
            {.banner = {0.95f, 0.62f, 0.08f}, .ink = {0.08f, 0.08f, 0.10f}}, &scatter);
  kit::gate(scene, track, "FinishGate", along(testTrackFinish(layout)), "FINISH",
            {.banner = {0.92f, 0.92f, 0.90f}, .ink = {0.06f, 0.06f, 0.08f}}, &scatter);
  for (int m = 100; float(m) < track.length() - layout.runUp; m += 100)
    kit::sign(scene, track, "Sign" + std::to_string(m), along(float(m)), -3.6f, std::to_string(m) + " m", -15,
              {0.9f, 0.42f, 0.05f}, 0.24f, &scatter);
  forest(scene, track, layout, look.palette, scatter);

  Node& game = scene.createRoot("gameScenario");
  // Child 0 plays the exhausted sound; the object's own source the drink.
  addSound(scene, game.addChild("exhausted"), "sounds/exhausted");
  addSound(scene, game, "sounds/drink");
  game.addComponent<riding::controlHub>();
  auto& controls = game.addComponent<riding::keyboardControls>();

  Node& start = spawnPoint(scene, "start", track, layout, 0, 0);
  Node& check1 = spawnPoint(scene, "checkpoint1", track, layout, layout.checkpointAt, 1);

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
