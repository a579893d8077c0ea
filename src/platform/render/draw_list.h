#pragma once
// What the text and UI modules hand to the renderer each frame: batches of textured,
// coloured triangles. Screen-space batches are in pixels with the origin at the top left;
// world-space batches carry a model matrix and are drawn with the scene's camera.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/image.h"

namespace platform {

struct DrawVertex {
  float x = 0, y = 0, z = 0;    // pixels (screen) or local units (world)
  float u = 0, v = 0;           // texture coordinates 0..1
  uint32_t rgba = 0xffffffffu;  // colour, R in the lowest byte
};

inline uint32_t packColor(Color c) {
  auto b = [](float v) { return uint32_t(mathf::clamp01(v) * 255.0f + 0.5f); };
  return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

struct DrawBatch {
  const Image* texture = nullptr;  // nullptr: plain colour; a 1-channel texture is coverage
  std::vector<DrawVertex> vertices;
  std::vector<uint32_t> indices;  // triangles
  Mat4 model;                     // world batches only
  bool world = false;
  int order = 0;  // screen batches: drawn in increasing order
  // Appends a quad (two triangles) from corner (x0, y0) to (x1, y1) with UVs.
  void addQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, uint32_t rgba,
               float z = 0) {
    uint32_t base = uint32_t(vertices.size());
    vertices.push_back({x0, y0, z, u0, v0, rgba});
    vertices.push_back({x1, y0, z, u1, v0, rgba});
    vertices.push_back({x1, y1, z, u1, v1, rgba});
    vertices.push_back({x0, y1, z, u0, v1, rgba});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
};

// Collected during a frame (3D texts, UI, GUI labels) and drawn after the scene.
class DrawList {
 public:
  void clear() { batches_.clear(); }
  // The new batch; a later add() may move it (hold an index across adds, not a reference).
  DrawBatch& add() { return batches_.emplace_back(); }
  DrawBatch& batch(size_t i) { return batches_[i]; }
  const std::vector<DrawBatch>& batches() const { return batches_; }

 private:
  std::vector<DrawBatch> batches_;
};

}  // namespace platform
