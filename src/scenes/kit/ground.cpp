#include "scenes/kit/ground.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/terrain.h"
#include "scenes/kit/look.h"
#include "scenes/kit/noise.h"
#include "scenes/kit/track.h"

namespace scenes::kit {

using platform::Heightfield;

namespace {
float cellOf(const TerrainShape& shape) { return std::clamp(shape.cell, 0.5f, 16.0f); }
int countOf(float from, float to, float cell) { return std::max(2, int(std::ceil((to - from) / cell)) + 1); }
}  // namespace

std::shared_ptr<Heightfield> sampleTerrain(const TerrainShape& shape) {
  auto hf = std::make_shared<Heightfield>();
  const float cell = cellOf(shape);
  hf->countX = countOf(shape.minX, shape.maxX, cell);
  hf->countZ = countOf(shape.minZ, shape.maxZ, cell);
  hf->sizeX = float(hf->countX - 1) * cell;
  hf->sizeZ = float(hf->countZ - 1) * cell;
  hf->origin = {shape.minX, 0, shape.minZ};
  hf->heights.resize(size_t(hf->countX) * size_t(hf->countZ));
  for (int iz = 0; iz < hf->countZ; ++iz)
    for (int ix = 0; ix < hf->countX; ++ix) {
      const float x = shape.minX + float(ix) * cell, z = shape.minZ + float(iz) * cell;
      hf->heights[size_t(iz) * size_t(hf->countX) + size_t(ix)] = shape.height ? shape.height(x, z) : 0;
    }
  return hf;
}

Heightfield terrainExtent(const TerrainShape& shape) {
  const float cell = cellOf(shape);
  Heightfield hf;
  hf.countX = hf.countZ = 2;
  hf.sizeX = float(countOf(shape.minX, shape.maxX, cell) - 1) * cell;
  hf.sizeZ = float(countOf(shape.minZ, shape.maxZ, cell) - 1) * cell;
  hf.origin = {shape.minX, 0, shape.minZ};
  hf.heights.assign(4, 0);
  return hf;
}

float carve(const Track& track, float x, float z, float ground, float shoulder, float blend) {
  const auto pr = track.project({x, 0, z});
  const float half = track.at(pr.distance).width * 0.5f + std::max(0.0f, shoulder);
  const float level = track.surfaceHeight(pr.distance, std::clamp(pr.lateral, -half, half));
  const float out = std::fabs(pr.lateral) - half;
  if (out <= 0) return level;
  const float t = platform::mathf::clamp01(out / std::max(blend, 1e-3f));
  return level + (ground - level) * t * t * (3 - 2 * t);
}

namespace {

constexpr float kCoarseFrom = 70;     // m from the camera to a square of ground where it turns coarse
constexpr float kCoarseSink = 0.15f;  // m the coarse ground lies lower, under the fine one where both are drawn
// Where the fog leaves under a quarter of a surface's own colour every fourth sample draws the
// ground (GroundStyle::coarsestFrom): there a hill's outline moves by a few centimetres a
// pixel, and its switch shows little (at a half, snow's 128 m, lod_pop level 5 counted 223 of
// 1500 frames with a switch pop against 204). Not nearer than
// kCoarsestNearest, not farther than kCoarsestFarthest m.
constexpr float kCoarsestNearest = 100, kCoarsestFarthest = 300;
constexpr float kCoarsestSink = 0.4f;  // m, under the coarse ground where both are drawn

// The ground at every `stride`-th sample each way (a stride² share of the triangles), `sink`
// m lower, for far away. Its colours are the fine mesh's averaged around each sample (a tent
// a stride wide each way), as the fine ground's grain blends at that distance: where the
// levels switch the ground's tone stays. Where the samples do not divide by the stride, the
// last row or column repeats the edge's height up to a stride past it.
std::shared_ptr<platform::Mesh> coarseTerrain(const Heightfield& hf, const platform::Mesh& fine, int stride,
                                              float sink) {
  Heightfield coarse = hf;
  coarse.countX = (hf.countX + stride - 2) / stride + 1;
  coarse.countZ = (hf.countZ + stride - 2) / stride + 1;
  coarse.sizeX = hf.sizeX * float(coarse.countX - 1) * float(stride) / float(hf.countX - 1);
  coarse.sizeZ = hf.sizeZ * float(coarse.countZ - 1) * float(stride) / float(hf.countZ - 1);
  coarse.heights.assign(size_t(coarse.countX) * size_t(coarse.countZ), 0);
  std::vector<platform::Color> colors(coarse.heights.size());
  for (int iz = 0; iz < coarse.countZ; ++iz)
    for (int ix = 0; ix < coarse.countX; ++ix) {
      const size_t from = size_t(std::min(stride * iz, hf.countZ - 1)) * size_t(hf.countX) +
                          size_t(std::min(stride * ix, hf.countX - 1));
      const size_t to = size_t(iz) * size_t(coarse.countX) + size_t(ix);
      coarse.heights[to] = hf.heights[from] - sink;
      if (fine.colors.size() < hf.heights.size()) {
        colors[to] = platform::Color::white();
        continue;
      }
      float r = 0, g = 0, b = 0, weights = 0;
      const int cx = std::min(stride * ix, hf.countX - 1), cz = std::min(stride * iz, hf.countZ - 1);
      for (int oz = 1 - stride; oz < stride; ++oz)
        for (int ox = 1 - stride; ox < stride; ++ox) {
          const int x = cx + ox, z = cz + oz;
          if (x < 0 || z < 0 || x >= hf.countX || z >= hf.countZ) continue;
          const float w = float((stride - std::abs(ox)) * (stride - std::abs(oz)));
          const platform::Color& c = fine.colors[size_t(z) * size_t(hf.countX) + size_t(x)];
          r += c.r * w;
          g += c.g * w;
          b += c.b * w;
          weights += w;
        }
      colors[to] = {r / weights, g / weights, b / weights, 1};
    }
  auto mesh = platform::Mesh::terrain(coarse);
  if (mesh->positions.size() == colors.size()) mesh->colors = std::move(colors);
  return mesh;
}

// Track::clearance of every sample, exact within `within` m of the dirt and `within` beyond.
// Only the samples a sweep along the track touches are measured: a level's terrain has some
// hundred thousand samples and its track a few thousand.
std::vector<float> clearanceField(const Heightfield& hf, const Track& track, float within) {
  std::vector<float> field(hf.heights.size(), within);
  std::vector<char> near(hf.heights.size(), 0);
  const float cell = std::min(hf.cellX(), hf.cellZ()), stride = cell * 0.5f;
  const float reach = within + cell;  // a sample up to a cell away from a swept point
  for (float d = -reach; d <= track.length() + reach; d += stride) {
    const Track::Sample s = track.at(d);
    const platform::Vec3 centre = s.centre + s.tangent * (d - s.distance);  // beyond the ends
    const float half = s.width * 0.5f + reach;
    for (float l = -half; l <= half; l += stride) {
      const platform::Vec3 p = centre + s.right * l;
      const int ix = int(std::lround((p.x - hf.origin.x) / hf.cellX()));
      const int iz = int(std::lround((p.z - hf.origin.z) / hf.cellZ()));
      if (ix < 0 || iz < 0 || ix >= hf.countX || iz >= hf.countZ) continue;
      near[size_t(iz) * size_t(hf.countX) + size_t(ix)] = 1;
    }
  }
  for (int iz = 0; iz < hf.countZ; ++iz)
    for (int ix = 0; ix < hf.countX; ++ix) {
      const size_t i = size_t(iz) * size_t(hf.countX) + size_t(ix);
      if (!near[i]) continue;
      const platform::Vec3 p{hf.origin.x + float(ix) * hf.cellX(), 0, hf.origin.z + float(iz) * hf.cellZ()};
      field[i] = std::min(within, track.clearance(p));
    }
  return field;
}

// The height at (x, z) of the ground drawn from every `stride`-th sample (as coarseTerrain
// takes them: the last row and column repeat the edge), without its sink: Mesh::terrain's
// two triangles a cell, split from the cell's first corner to its opposite one.
float drawnHeight(const Heightfield& hf, float x, float z, int stride) {
  const int cellsX = (hf.countX + stride - 2) / stride, cellsZ = (hf.countZ + stride - 2) / stride;
  const float fx = (x - hf.origin.x) / (hf.cellX() * float(stride)),
              fz = (z - hf.origin.z) / (hf.cellZ() * float(stride));
  const int cx = std::clamp(int(std::floor(fx)), 0, cellsX - 1), cz = std::clamp(int(std::floor(fz)), 0, cellsZ - 1);
  const float tx = std::clamp(fx - float(cx), 0.0f, 1.0f), tz = std::clamp(fz - float(cz), 0.0f, 1.0f);
  auto at = [&](int i, int j) {
    return hf.sample(std::min(i * stride, hf.countX - 1), std::min(j * stride, hf.countZ - 1));
  };
  const float h00 = at(cx, cz), h10 = at(cx + 1, cz), h01 = at(cx, cz + 1), h11 = at(cx + 1, cz + 1);
  return hf.origin.y +
         (tx >= tz ? h00 + (h10 - h00) * tx + (h11 - h10) * tz : h00 + (h11 - h01) * tx + (h01 - h00) * tz);
}

}  // namespace

float groundDrawn(const Heightfield& hf, float x, float z, int level) {
  if (level <= 0) return drawnHeight(hf, x, z, 1);
  if (level == 1) return drawnHeight(hf, x, z, 2) - kCoarseSink;
  return drawnHeight(hf, x, z, 4) - kCoarsestSink;
}

float lowestGroundDrawn(const Heightfield& hf, float x, float z, float from, float to) {
  // Drawing picks a level per 16 m square, and a point near a square's border may be drawn
  // at its neighbour's level: a square away the camera is up to that much nearer or farther.
  constexpr float kSquare = 16;
  from -= kSquare;
  to += kSquare;
  float low = from < kCoarseFrom ? drawnHeight(hf, x, z, 1) : 1e30f;
  // The coarsest ground's distance depends on the weather: any it may take.
  if (to > kCoarseFrom && from < kCoarsestFarthest) low = std::min(low, drawnHeight(hf, x, z, 2) - kCoarseSink);
  if (to > kCoarsestNearest) low = std::min(low, drawnHeight(hf, x, z, 4) - kCoarsestSink);
  return low;
}

float coarsestGroundFrom(float fogDensity) {
  return std::clamp(fogLeaves(0.25f, fogDensity), kCoarsestNearest, kCoarsestFarthest);
}

std::vector<float> tuftMask(const Heightfield& hf, const Track& track, float clearance) {
  // A sample's weight spreads a cell either way (bilinear), so the first sample that may grow
  // grass lies a cell beyond the clearance.
  const float reach = clearance + std::max(hf.cellX(), hf.cellZ());
  std::vector<float> mask = clearanceField(hf, track, reach + 1);
  for (float& m : mask) m = m < reach ? 0.0f : 1.0f;
  return mask;
}

platform::Node& buildTerrain(platform::Scene& scene, std::shared_ptr<Heightfield> hf, const Palette& palette,
                             const Track* track, const GroundStyle& style) {
  platform::Node& ground = scene.createRoot("Terrain");
  ground.tag = "Terrain";
  ground.addComponent<platform::TerrainCollider>().heightfield = hf;

  auto mesh = platform::Mesh::terrain(*hf);
  mesh->colors.resize(mesh->positions.size());
  constexpr float kVerge = 1.5f;  // m of trodden ground beside the dirt
  const std::vector<float> clear = track ? clearanceField(*hf, *track, kVerge) : std::vector<float>();
  for (size_t i = 0; i < mesh->positions.size(); ++i) {
    const platform::Vec3 p = mesh->positions[i];
    const float patch = fractalNoise(p.x / style.patchSize, p.z / style.patchSize, 3, style.seed);
    platform::Color c = blend(palette.grass, palette.grassDry, platform::mathf::clamp01(patch * 1.6f));
    c = shade(c, 0.92f + 0.16f * hash01(style.seed + 1, int(std::lround(p.x)), int(std::lround(p.z))));
    // The verge beside the dirt is trodden: a little of the dirt's edge shows through.
    if (i < clear.size()) c = blend(c, palette.dirtEdge, 0.15f * (1 - platform::mathf::clamp01(clear[i] / kVerge)));
    mesh->colors[i] = c;
  }
  auto& surface = addMesh(ground, mesh, lit(platform::Color::white(), palette.surfaceGloss), true);
  // The ground receives shadows but casts none: the sun stands high over a valley's slopes,
  // which shade themselves by facing away from it, and the shadow pass keeps its triangles
  // for trees, riders and props.
  surface.castShadows = false;
  surface.farMesh = coarseTerrain(*hf, *mesh, 2, kCoarseSink);
  surface.farDistance = kCoarseFrom;
  surface.farthestMesh = coarseTerrain(*hf, *mesh, 4, kCoarsestSink);
  surface.farthestDistance = std::clamp(style.coarsestFrom, kCoarsestNearest, kCoarsestFarthest);

  auto& grass = ground.addComponent<platform::Terrain>();
  grass.heightfield = hf;
  grass.detailColor = palette.tufts;
  // The ground is whole over its heightfield at every detail level, the coarsest sunk lowest:
  // it hides what lies behind a ridge.
  grass.hidesBehind = true;
  grass.drawnBelow = kCoarsestSink;
  if (track) grass.detailMask = std::make_shared<const std::vector<float>>(tuftMask(*hf, *track, style.tuftClearance));
  return ground;
}

}  // namespace scenes::kit
