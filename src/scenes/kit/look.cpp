#include "scenes/kit/look.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"

namespace scenes::kit {

using platform::Color;

namespace {

// A summer meadow and a pine wood on packed brown dirt.
constexpr Palette kSummer{
    .grass = {0.40f, 0.57f, 0.27f},
    .grassDry = {0.52f, 0.58f, 0.30f},
    .tufts = {0.38f, 0.56f, 0.22f},
    .dirt = {0.56f, 0.43f, 0.30f},
    .dirtEdge = {0.43f, 0.35f, 0.24f},
    .worn = {0.43f, 0.32f, 0.22f},
    .bark = {0.36f, 0.25f, 0.16f},
    .pine = {0.15f, 0.34f, 0.17f},
    .leaves = {0.32f, 0.52f, 0.19f},
    .rock = {0.46f, 0.45f, 0.43f},
};

// Shares kSummer with kNight, so a change to that palette shows in both. kSummer leaves
// tuftDensity and surfaceGloss at the struct's defaults, 1 and 0.02.
const WeatherLook kSunny{
    .ambient = {0.50f, 0.54f, 0.62f},
    .skyTop = {0.18f, 0.40f, 0.80f},
    .skyHorizon = {0.74f, 0.84f, 0.95f},
    .skyGround = {0.35f, 0.40f, 0.33f},
    .fogColor = {0.72f, 0.81f, 0.91f},
    .fogDensity = 0.0032f,
    // High and a little to the right of a track running along +z: shadows fall forward-left.
    .sunAngles = {48, -30, 0},
    .sunColor = {1.0f, 0.95f, 0.84f},
    .sunIntensity = 1.05f,
    .palette = kSummer,
};

// Overcast and wet: a low grey sky, thick fog, a weak cool sun; wet dirt is darker and shines.
const WeatherLook kRain{
    .ambient = {0.42f, 0.45f, 0.50f},
    .skyTop = {0.30f, 0.34f, 0.40f},
    .skyHorizon = {0.55f, 0.58f, 0.62f},
    .skyGround = {0.28f, 0.30f, 0.28f},
    .fogColor = {0.52f, 0.55f, 0.59f},
    .fogDensity = 0.009f,
    .sunAngles = {60, -30, 0},
    .sunColor = {0.80f, 0.84f, 0.90f},
    .sunIntensity = 0.45f,
    .palette =
        {
            .grass = {0.30f, 0.46f, 0.22f},
            .grassDry = {0.36f, 0.47f, 0.24f},
            .tufts = {0.28f, 0.45f, 0.18f},
            .dirt = {0.40f, 0.30f, 0.21f},
            .dirtEdge = {0.30f, 0.23f, 0.16f},
            .worn = {0.29f, 0.21f, 0.14f},
            .bark = {0.26f, 0.18f, 0.12f},
            .pine = {0.11f, 0.27f, 0.14f},
            .leaves = {0.25f, 0.42f, 0.16f},
            .rock = {0.36f, 0.36f, 0.36f},
            .tuftDensity = 1,
            .surfaceGloss = 0.25f,
        },
};

// Fresh snow under a pale sky: white ground, packed snow on the track with dirt showing on
// the worn line, no grass.
const WeatherLook kSnow{
    .ambient = {0.58f, 0.62f, 0.70f},
    .skyTop = {0.45f, 0.58f, 0.78f},
    .skyHorizon = {0.85f, 0.88f, 0.93f},
    .skyGround = {0.75f, 0.78f, 0.82f},
    .fogColor = {0.82f, 0.86f, 0.92f},
    .fogDensity = 0.0065f,
    .sunAngles = {30, -30, 0},
    .sunColor = {1.0f, 0.97f, 0.92f},
    .sunIntensity = 0.85f,
    .palette =
        {
            .grass = {0.86f, 0.88f, 0.92f},
            .grassDry = {0.78f, 0.82f, 0.88f},
            .tufts = {0.80f, 0.83f, 0.86f},
            .dirt = {0.66f, 0.62f, 0.60f},
            .dirtEdge = {0.80f, 0.81f, 0.84f},
            .worn = {0.45f, 0.38f, 0.32f},
            .bark = {0.30f, 0.22f, 0.16f},
            .pine = {0.12f, 0.26f, 0.17f},
            .leaves = {0.78f, 0.81f, 0.85f},
            .rock = {0.50f, 0.50f, 0.52f},
            .tuftDensity = 0,
            .surfaceGloss = 0.1f,
        },
};

// The summer meadow by night: grass and leafy crowns as deep as the pines (summer's leaves are
// twice as bright as its needles), so that a lamp shows every plant alike and the grass under
// the head lamp keeps its colour rather than burning out to lime.
constexpr Palette kNightMeadow = [] {
  Palette p = kSummer;
  p.grass = {0.20f, 0.30f, 0.17f};
  p.grassDry = {0.23f, 0.31f, 0.18f};
  p.tufts = {0.18f, 0.28f, 0.14f};
  p.leaves = {0.16f, 0.32f, 0.16f};
  // The dirt a shade darker too: right under the head lamp summer's dirt burnt to orange.
  p.dirt = {0.44f, 0.34f, 0.24f};
  p.dirtEdge = {0.34f, 0.27f, 0.19f};
  p.worn = {0.34f, 0.25f, 0.17f};
  return p;
}();

// A clear night: a dark blue sky, a faint cold moon for the sun, thick dark fog; lamps light
// the track.
const WeatherLook kNight{
    .ambient = {0.10f, 0.12f, 0.20f},
    .skyTop = {0.02f, 0.03f, 0.08f},
    .skyHorizon = {0.10f, 0.12f, 0.22f},
    .skyGround = {0.03f, 0.03f, 0.05f},
    .fogColor = {0.07f, 0.08f, 0.14f},
    .fogDensity = 0.012f,
    .sunAngles = {35, -35, 0},
    .sunColor = {0.35f, 0.42f, 0.65f},
    .sunIntensity = 0.25f,
    .palette = kNightMeadow,
};

}  // namespace

// The reference is to a constant of this file, so callers may keep it for the whole run without
// copying.
const WeatherLook& weatherLook(Weather weather) {
  switch (weather) {
    case Weather::Rain:
      return kRain;
    case Weather::Snow:
      return kSnow;
    case Weather::Night:
      return kNight;
    // Leaves the switch for the return below it, which also catches a value outside the enum, so
    // every path returns a preset.
    case Weather::Sunny:
      break;
  }
  return kSunny;
}

// Solves the fog equation for d: sqrt(-ln share) / density. Half the colour at density 0.009 gives
// 0.833 / 0.009, about 92.5 m. The clamps keep the result finite: a share of 0 would take the log
// of 0, one above 1 the root of a negative number, and no fog would divide by 0.
float fogLeaves(float share, float fogDensity) {
  // exp(-(density d)^2) = share
  return std::sqrt(-std::log(std::clamp(share, 1e-6f, 1.0f))) / std::max(fogDensity, 1e-6f);
}

Sky applyLook(platform::Scene& scene, const WeatherLook& look) {
  Sky sky;
  platform::Node& n = scene.createRoot("RenderSettings");
  auto& rs = n.addComponent<platform::RenderSettings>();
  rs.ambientColor = look.ambient;
  rs.skyTopColor = look.skyTop;
  rs.skyHorizonColor = look.skyHorizon;
  rs.skyGroundColor = look.skyGround;
  rs.fogColor = look.fogColor;
  rs.fogDensity = look.fogDensity;
  // The one palette value applied here: buildTerrain sets the tufts' colour and mask but not their
  // density, so snow's 0 has to arrive through these settings.
  rs.terrainDetailDensity = look.palette.tuftDensity;
  sky.settings = &rs;
  platform::Node& sun = scene.createRoot("Sun");
  sun.setEulerAngles(look.sunAngles);
  auto& light = sun.addComponent<platform::Light>();
  light.type = platform::LightType::Directional;
  light.color = look.sunColor;
  light.intensity = look.sunIntensity;
  // Sky's pointers own nothing: they point at the components added here and hold only while those
  // exist.
  sky.sun = &light;
  return sky;
}

// Makes a new material on each call, so a caller that wants several renderers to share one must
// keep the pointer and pass it again.
std::shared_ptr<platform::Material> lit(Color c, float gloss) {
  auto m = std::make_shared<platform::Material>(platform::shaders::Standard, c);
  m->setFloat("_Glossiness", gloss);
  return m;
}

// The result is not clamped: a factor above 1 can push a bright channel past 1. Snow's grass, blue
// 0.92, stays below it under buildTerrain's factor of at most 1.08 (0.994).
Color shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

Color blend(Color a, Color b, float t) {
  // Holds the result between the two colours, so callers may pass a raw ratio. From red 0.40 to
  // 0.52, t = 0.25 gives 0.43.
  t = platform::mathf::clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

platform::MeshRenderer& addMesh(platform::Node& n, std::shared_ptr<platform::Mesh> mesh,
                                std::shared_ptr<platform::Material> material, bool isStatic) {
  auto& r = n.addComponent<platform::MeshRenderer>(std::move(mesh), std::move(material));
  r.isStatic = isStatic;
  // Returned so that the caller can go on setting it up, as buildTerrain does with its shadows and
  // far meshes.
  return r;
}

}  // namespace scenes::kit
