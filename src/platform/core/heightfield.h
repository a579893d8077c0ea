#pragma once
// A regular grid of heights: the shape of a terrain, shared by its drawing and its collider.

#include <algorithm>
#include <vector>

#include "platform/core/math.h"

namespace platform {

struct Heightfield {
  int countX = 0;              // samples along x (>= 2)
  int countZ = 0;              // samples along z (>= 2)
  float sizeX = 0;             // metres covered along x
  float sizeZ = 0;             // metres covered along z
  Vec3 origin{};               // world position of sample (0, 0); heights are added to origin.y
  std::vector<float> heights;  // countX * countZ metres, index z * countX + x

  float sample(int ix, int iz) const {
    ix = std::clamp(ix, 0, countX - 1);
    iz = std::clamp(iz, 0, countZ - 1);
    return heights[size_t(iz) * size_t(countX) + size_t(ix)];
  }
  float cellX() const { return sizeX / float(countX - 1); }
  float cellZ() const { return sizeZ / float(countZ - 1); }
  // World height at world (x, z), bilinear between samples; clamped at the edges.
  float heightAt(float x, float z) const {
    float fx = (x - origin.x) / cellX(), fz = (z - origin.z) / cellZ();
    int ix = int(std::floor(fx)), iz = int(std::floor(fz));
    float tx = std::clamp(fx - float(ix), 0.0f, 1.0f), tz = std::clamp(fz - float(iz), 0.0f, 1.0f);
    float h00 = sample(ix, iz), h10 = sample(ix + 1, iz), h01 = sample(ix, iz + 1), h11 = sample(ix + 1, iz + 1);
    return origin.y + (h00 * (1 - tx) + h10 * tx) * (1 - tz) + (h01 * (1 - tx) + h11 * tx) * tz;
  }
  Vec3 normalAt(float x, float z) const {
    float e = 0.5f * std::min(cellX(), cellZ());
    float dx = heightAt(x + e, z) - heightAt(x - e, z);
    float dz = heightAt(x, z + e) - heightAt(x, z - e);
    return Vec3{-dx, 2 * e, -dz}.normalized();
  }
};

}  // namespace platform
