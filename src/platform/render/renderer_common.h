#pragma once
// What the renderer's sources share: the hash that keys a rebuild, a colour's scaling and
// which materials draw in the transparent pass. Internal to the renderer's sources.

#include <cstdint>

#include "platform/core/math.h"
#include "platform/render/material.h"

namespace platform::render_common {

inline uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

inline Color scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

inline bool isTransparent(const Material& m) { return m.color().a < 0.999f || m.shader() == shaders::Water; }

}  // namespace platform::render_common
