#pragma once
// Geometry on the CPU: positions, normals, texture coordinates, vertex colours and
// triangle indices, with generators for the shapes the scenes are built from. Drawing
// backends upload a mesh once and re-upload when its version changes.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/bounds.h"
#include "platform/core/heightfield.h"
#include "platform/core/math.h"

namespace platform {

struct Mesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;      // unit length, one per position
  std::vector<Vec2> uvs;          // one per position (may be empty)
  std::vector<Color> colors;      // one per position (empty: white)
  std::vector<uint32_t> indices;  // triangles, clockwise seen from the front (left-handed)
  uint64_t version = 1;           // bump after editing so drawing re-uploads

  size_t vertexCount() const { return positions.size(); }
  size_t triangleCount() const { return indices.size() / 3; }
  // Local bounds of the positions. Computed once per version (and vertex count) and kept:
  // drawing and picking ask every frame, and a tree's mesh does not change.
  Bounds bounds() const;
  // Appends another mesh transformed by m (normals by its rotation/scale part); used for
  // static batching. Missing uvs or colours are filled (0,0) and `tint`.
  void append(const Mesh& other, const Mat4& m, Color tint = Color::white());
  // Fills every vertex colour with c.
  void setColor(Color c);
  // Recomputes smooth normals from the triangles.
  void recalculateNormals();

  // Generators. Sizes in metres; segment counts are clamped to sensible minimums.
  // Box centred on the origin with the given full size.
  static std::shared_ptr<Mesh> box(Vec3 size = {1, 1, 1});
  // Upright cylinder (along y) centred on the origin, with caps.
  static std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 1, int segments = 16);
  // Upright cone, base at y = -height/2, tip at +height/2.
  static std::shared_ptr<Mesh> cone(float radius = 0.5f, float height = 1, int segments = 16);
  // Upright capsule of total height `height` (>= 2·radius).
  static std::shared_ptr<Mesh> capsule(float radius = 0.5f, float height = 2, int segments = 16, int rings = 8);
  static std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24, int rings = 16);
  // Flat plane in xz facing +y, centred on the origin, subdivided `cells` times per side.
  static std::shared_ptr<Mesh> plane(float sizeX = 10, float sizeZ = 10, int cells = 1);
  // Terrain from a heightfield: one vertex per sample at world coordinates (the node that
  // draws it should sit at the origin), normals from the heightfield.
  static std::shared_ptr<Mesh> terrain(const Heightfield& hf);
  // A flat strip along `points` (at least 2), `widths` metres wide at each point (one
  // value, or one per point), lifted `lift` metres along +y against z-fighting.
  static std::shared_ptr<Mesh> ribbon(const std::vector<Vec3>& points, const std::vector<float>& widths,
                                      float lift = 0.02f);

 private:
  // Bounds at boundsVersion_ with boundsCount_ positions; boundsVersion_ 0 is never valid.
  mutable Bounds boundsCache_;
  mutable uint64_t boundsVersion_ = 0;
  mutable size_t boundsCount_ = 0;
};

}  // namespace platform
