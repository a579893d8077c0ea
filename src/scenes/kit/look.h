#pragma once
// The look of a scene: sky, fog, sun and ambient presets for each weather, the colours of its
// ground, dirt, trees and rocks, and the material and renderer helpers every builder uses.

#include <memory>

#include "platform/core/math.h"
#include "scenes/kit/fwd.h"

namespace scenes::kit {

enum class Weather { Sunny, Rain, Snow, Night };

// Colours of scene content, linear 0..1.
struct Palette {
  platform::Color grass;       // ground
  platform::Color grassDry;    // patches of the ground (mixed in by noise)
  platform::Color tufts;       // grass tufts (detail objects)
  platform::Color dirt;        // the track's loose dirt
  platform::Color dirtEdge;    // its edges, where dirt meets the ground
  platform::Color worn;        // the line the riders keep to
  platform::Color bark;        // tree trunks
  platform::Color pine;        // needles
  platform::Color leaves;      // round crowns
  platform::Color rock;        // stones
  float tuftDensity = 1;       // terrain detail density (grass), 0..1
  float surfaceGloss = 0.02f;  // dirt and ground, 0..1 (wet ground shines a little)
};

struct WeatherLook {
  platform::Color ambient, skyTop, skyHorizon, skyGround, fogColor;
  float fogDensity = 0.004f;  // 1/m, exponential squared
  platform::Vec3 sunAngles;   // degrees (pitch, yaw, roll) of the sun's node
  platform::Color sunColor;
  float sunIntensity = 1;  // 0..2
  Palette palette;
};

// The preset of a weather.
const WeatherLook& weatherLook(Weather weather);

// m from the camera where fog of `fogDensity` (1/m, exponential squared) leaves `share` (0..1)
// of a surface's own colour: beyond it a detail level's switch shows at most that much.
float fogLeaves(float share, float fogDensity);

// What applyWeather added: the settings and the sun, for a scene's own touches.
struct Sky {
  platform::RenderSettings* settings = nullptr;
  platform::Light* sun = nullptr;
};
// Adds "RenderSettings" and the directional light "Sun" for the look.
Sky applyLook(platform::Scene& scene, const WeatherLook& look);
inline Sky applyWeather(platform::Scene& scene, Weather weather) { return applyLook(scene, weatherLook(weather)); }

// A standard (lit) material of colour `c` and gloss 0..1.
std::shared_ptr<platform::Material> lit(platform::Color c, float gloss = 0.05f);
// Scales a colour's red, green and blue by `f` (alpha kept).
platform::Color shade(platform::Color c, float f);
// Blends a towards b by t (0..1).
platform::Color blend(platform::Color a, platform::Color b, float t);
// A mesh renderer on `n`; static renderers are batched by material.
platform::MeshRenderer& addMesh(platform::Node& n, std::shared_ptr<platform::Mesh> mesh,
                                std::shared_ptr<platform::Material> material, bool isStatic = false);

}  // namespace scenes::kit
