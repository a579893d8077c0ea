#pragma once
// Built features of a track: jumps, fences and bridges, placed by distance along the track.
// What a rider rides on (a jump's ramp, a bridge's deck) is ground, tagged "Terrain"; what a
// rider can only run into (fence rails and posts, railings, pillars) collides untagged, so
// hitting it is a crash.

#include <memory>
#include <string>

#include "platform/core/heightfield.h"
#include "scenes/kit/fwd.h"

namespace scenes::kit {

// A kicker across the dirt: from `distance` m it rises over `length` m to a lip `height` m
// above the track (steepening towards the lip), then drops square to the ground.
platform::Node& kicker(platform::Scene& scene, const Track& track, const std::string& name, float distance,
                       float length, float height, const Palette& palette);

// A post-and-rail fence `lateral` m beside the line from `from` to `to` m along it: posts
// every `spacing` m standing on `ground` (without it, on the track's surface carried
// sideways), two rails between them.
platform::Node& fence(platform::Scene& scene, const Track& track, const std::string& name, float from, float to,
                      float lateral, const platform::Heightfield* ground = nullptr, float spacing = 2.5f,
                      Scatter* scatter = nullptr);

// A plank bridge carrying the ride from `from` to `to` m along the line at the track's own
// height, a little wider than the dirt, with railings; with `ground`, pillars stand under it
// every 6 m. Leave the stretch out of the dirt (SurfaceStyle::gaps) and let the terrain fall
// away beneath it.
platform::Node& bridge(platform::Scene& scene, const Track& track, const std::string& name, float from, float to,
                       const platform::Heightfield* ground = nullptr, Scatter* scatter = nullptr);

}  // namespace scenes::kit
