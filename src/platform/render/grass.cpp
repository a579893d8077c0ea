/*
 * Turns each terrain's detail settings into world-space grass meshes held in details_, and
 * rebuilds them only when a key mixed from those settings changes. Candidate points are drawn at
 * random over the heightfield, thinned by the detail mask and the slope limit, and the survivors
 * are appended to one of 36 chunk meshes by position. The random draws are consumed in a fixed
 * order, so adding, removing or moving one changes every later tuft of that terrain.
 */
#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/render_settings.h"
#include "platform/render/renderer_common.h"
#include "platform/render/terrain.h"

namespace platform {

using namespace render_common;

// Grass over terrains at the highest quality: crossed blades scattered by a fixed seed.

namespace {

// Small deterministic generator for scattering details (same grass every run).
struct Rng {
  // Must start nonzero: the shifts and xors below would keep a zero state at zero forever.
  uint32_t s;
  float next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // The low 24 bits fit a float exactly, so the result lies in 0..1 and never reaches 1.
    return float(s & 0xffffff) / float(0x1000000);
  }
};

// The detail mask at (fx, fz), fractions 0..1 of the heightfield's extent, bilinear.
float maskWeight(const Heightfield& hf, const std::vector<float>& mask, float fx, float fz) {
  const float gx = fx * float(hf.countX - 1), gz = fz * float(hf.countZ - 1);
  // Stopping at the last but one sample keeps ix + 1 in the grid: with countX 5, fx 1 gives gx 4,
  // ix 3 and tx 1. Needs at least two samples each way.
  const int ix = std::min(int(gx), hf.countX - 2), iz = std::min(int(gz), hf.countZ - 2);
  const float tx = gx - float(ix), tz = gz - float(iz);
  auto at = [&](int x, int z) { return mask[size_t(z) * size_t(hf.countX) + size_t(x)]; };
  return (at(ix, iz) * (1 - tx) + at(ix + 1, iz) * tx) * (1 - tz) +
         (at(ix, iz + 1) * (1 - tx) + at(ix + 1, iz + 1) * tx) * tz;
}
}  // namespace

// Returns true when details_ was rebuilt or emptied, false when the key still matches.
bool Renderer::rebuildDetails(const std::vector<Terrain*>& terrains) {
  float density = settings_ ? mathf::clamp01(settings_->terrainDetailDensity) : 1.0f;
  uint64_t key = quality_ >= 2 ? mix(uint64_t(density * 1000), terrains.size()) : 0;
  for (const Terrain* t : terrains) {
    key = mix(key, uint64_t(reinterpret_cast<uintptr_t>(t->heightfield.get())));
    key = mix(key, uint64_t(t->detailPerSquareMetre * 1000));
    key = mix(key, uint64_t(mathf::clamp01(t->detailDensity) * 1000));
    key = mix(key, uint64_t(reinterpret_cast<uintptr_t>(t->detailMask.get())));
  }
  if (key == detailKey_) return false;
  detailKey_ = key;
  details_.clear();
  if (quality_ < 2 || density <= 0) return true;
  constexpr int kChunks = 6;           // per side of each terrain
  constexpr size_t kMaxTufts = 60000;  // per terrain, keeps software drawing affordable
  for (const Terrain* t : terrains) {
    const Heightfield* hf = t->heightfield.get();
    if (!hf || hf->countX < 2 || hf->countZ < 2) continue;
    Mat4 toWorld = t->node().localToWorld();
    float perM2 = mathf::clamp(t->detailPerSquareMetre, 0, 4) * density * mathf::clamp01(t->detailDensity);
    // At 4 tufts per square metre, 100 by 100 m asks for 40000; 200 by 200 m asks for 160000 and
    // gets 60000.
    size_t count = std::min(kMaxTufts, size_t(hf->sizeX * hf->sizeZ * perM2));
    std::vector<std::shared_ptr<Mesh>> chunks(kChunks * kChunks);
    for (auto& c : chunks) c = std::make_shared<Mesh>();
    // A mask of another size is ignored, since maskWeight indexes it by the heightfield's grid.
    const std::vector<float>* mask =
        t->detailMask && t->detailMask->size() == hf->heights.size() ? t->detailMask.get() : nullptr;
    Rng rng{0x2545f491u};
    for (size_t i = 0; i < count; ++i) {
      float fx = rng.next(), fz = rng.next();
      float x = hf->origin.x + fx * hf->sizeX, z = hf->origin.z + fz * hf->sizeZ;
      // Weight 0 rejects every tuft and weight 1 keeps every one, as next() stays below 1.
      if (mask && rng.next() >= maskWeight(*hf, *mask, fx, fz)) continue;
      Vec3 n = hf->normalAt(x, z);
      if (1 - n.y > t->detailMaxSlope) continue;
      Vec3 base = toWorld.transformPoint({x, hf->heightAt(x, z), z});
      float h = 0.25f + 0.3f * rng.next(), w = 0.18f + 0.12f * rng.next();
      float a = rng.next() * kPi;
      Color c = scaled(t->detailColor, 0.75f + 0.5f * rng.next());
      // Row by fz, column by fx: fz 0.5 and fx 0.9 give 3 * 6 + 5 = chunk 23.
      Mesh& m = *chunks[size_t(std::min(int(fz * kChunks), kChunks - 1) * kChunks +
                               std::min(int(fx * kChunks), kChunks - 1))];
      // Two crossed blades; normals point up so the grass is lit like the ground.
      for (int k = 0; k < 2; ++k) {
        float ang = a + float(k) * kPi * 0.5f;
        Vec3 side{std::cos(ang) * w, 0, std::sin(ang) * w};
        uint32_t b0 = uint32_t(m.positions.size());
        m.positions.insert(m.positions.end(), {base - side, base + side, base + Vec3{0, h, 0} + side * 0.2f});
        m.normals.insert(m.normals.end(), {Vec3::up(), Vec3::up(), Vec3::up()});
        m.colors.insert(m.colors.end(), {scaled(c, 0.7f), scaled(c, 0.7f), scaled(c, 1.15f)});
        m.indices.insert(m.indices.end(), {b0, b0 + 2, b0 + 1});
      }
    }
    for (auto& c : chunks)
      if (!c->indices.empty()) details_.push_back({c, detailMaterial_, false, true, c->bounds(), 0, 1e30f, {}, {}});
  }
  return true;
}

}  // namespace platform
