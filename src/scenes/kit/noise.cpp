#include "scenes/kit/noise.h"

#include <cmath>

namespace scenes::kit {

uint32_t hash32(uint32_t seed, int32_t a, int32_t b) {
  // Multiply by large odd constants, fold the high bits down, multiply again: cheap, and
  // neighbouring integers give unrelated low bits, which is what the draws below use.
  uint32_t h = uint32_t(a) * 374761393u + uint32_t(b) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h;
}

float hash01(uint32_t seed, int32_t a, int32_t b) { return float(hash32(seed, a, b) & 0xffffu) * (1.0f / 65536.0f); }

float valueNoise(float x, float z, uint32_t seed) {
  const float fx0 = std::floor(x), fz0 = std::floor(z);
  const int ix = int(fx0), iz = int(fz0);
  auto smooth = [](float t) { return t * t * (3 - 2 * t); };
  const float u = smooth(x - fx0), v = smooth(z - fz0);
  const float a = hash01(seed, ix, iz), b = hash01(seed, ix + 1, iz);
  const float c = hash01(seed, ix, iz + 1), d = hash01(seed, ix + 1, iz + 1);
  const float value = (a + (b - a) * u) * (1 - v) + (c + (d - c) * u) * v;
  return value * 2 - 1;
}

float fractalNoise(float x, float z, int octaves, uint32_t seed) {
  float sum = 0, amplitude = 1, total = 0, frequency = 1;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * valueNoise(x * frequency, z * frequency, seed + uint32_t(o) * 101u);
    total += amplitude;
    amplitude *= 0.5f;
    frequency *= 2;
  }
  return total > 0 ? sum / total : 0;
}

}  // namespace scenes::kit
