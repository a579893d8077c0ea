#pragma once
// Terrain from a height function: a heightfield sampled over an area, drawn with meadow
// colours mottled by noise, collided as "Terrain", with grass tufts kept off the track.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/heightfield.h"
#include "scenes/kit/fwd.h"

namespace scenes::kit {

struct TerrainShape {
  float minX = -50, minZ = -50, maxX = 50, maxZ = 50;  // m, world area covered
  float cell = 2;                                      // m between samples, 0.5..16
  std::function<float(float x, float z)> height;       // m, world height at (x, z)
};

// Samples the shape's height function on its grid.
std::shared_ptr<platform::Heightfield> sampleTerrain(const TerrainShape& shape);
// The area sampleTerrain would cover, flat at height 0 and without sampling: what a scatter
// needs to place what it would place on the sampled ground (its x, z), at a fraction of the cost.
platform::Heightfield terrainExtent(const TerrainShape& shape);

// Lays a track into ground of height `ground` at (x, z): on the track and `shoulder` m beyond
// each edge the height is the track's surface (its banking carried sideways); over the next
// `blend` m it eases into `ground`.
float carve(const Track& track, float x, float z, float ground, float shoulder = 1.5f, float blend = 6);

struct GroundStyle {
  uint32_t seed = 11;
  float patchSize = 18;        // m, size of the patches of dry grass
  float tuftClearance = 0.8f;  // m beyond the dirt's edge kept free of grass tufts
  float coarsestFrom = 300;    // m from where the ground is drawn coarsest, 100..300 (coarsestGroundFrom)
};

// Where the ground may turn coarsest under fog of `fogDensity` (1/m, exponential squared):
// where the fog leaves under a quarter of a surface's own colour, 100 to 300 m (a sunny
// day's 0.0032 300 m, snow's 0.0065 181 m, rain's 0.009 131 m, night's 0.012 100 m).
float coarsestGroundFrom(float fogDensity);

// Adds the node "Terrain" (tag "Terrain"): the collider, the drawn ground and its grass. With a
// track, no tuft stands on the dirt.
platform::Node& buildTerrain(platform::Scene& scene, std::shared_ptr<platform::Heightfield> heights,
                             const Palette& palette, const Track* track = nullptr, const GroundStyle& style = {});

// Where buildTerrain draws the ground at (x, z) (m, world height) at detail level `level`: 0
// the fine ground (nearer than 70 m), 1 the coarse (every second sample, sunk 0.15 m), 2 the
// coarsest (every fourth, sunk 0.4 m).
float groundDrawn(const platform::Heightfield& heights, float x, float z, int level);

// The lowest that the ground buildTerrain draws lies at (x, z) while the camera is `from`
// to `to` m from the square holding it (m, world height): the lowest of its detail levels
// drawn in that range, as their triangles lie. What lies lower is under the ground there.
float lowestGroundDrawn(const platform::Heightfield& heights, float x, float z, float from, float to);

// The tuft mask buildTerrain uses: per sample, 0 on and near the dirt, 1 elsewhere.
std::vector<float> tuftMask(const platform::Heightfield& heights, const Track& track, float clearance);

}  // namespace scenes::kit
