#pragma once
// What one frame draws, gathered from the scene tree by the renderer's walk and handed to
// a drawing backend: views (cameras), lights, scene settings, and the items to draw with
// static renderers already merged into batches.

#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace platform {

class MeshRenderer;

// A run of a static batch's triangles that lie together (a square of the ground): its
// indices and bounds.
struct MeshSpan {
  uint32_t firstIndex = 0, indexCount = 0;
  Bounds bounds;
  // A batch of one detail level (a stand-in or the mesh it stands in for) chooses its level
  // square by square: each span belongs to the square (squareX, squareZ) of
  // MeshSpan::kSquare m that owns its triangles (where a tree or a rock stands, where a
  // piece of ground has its centre) and is drawn while that square is in the level's range.
  // A span of triangles reaching over the square's border is drawn too while one of the
  // squares it reaches is, so that where two levels meet each covers its side up to the
  // border: `reaches` has bit (dz + 2) * 5 + (dx + 2) for the square dx, dz away.
  static constexpr float kSquare = 16;  // m
  bool bySquare = false;
  int32_t squareX = 0, squareZ = 0;
  uint32_t reaches = 0;
  // On the first span of a square: how many spans the square has (this one included) and
  // the bounds of them all; 0 on the others.
  uint32_t squareSpans = 0;
  Bounds squareBounds{};
};

// Per item of a pass, what of it is drawn when it is culled span by span: the index ranges
// that remain, consecutive spans joined. An item without an entry is drawn whole.
struct DrawRanges {
  struct Range {
    uint32_t firstIndex, indexCount;
  };
  static constexpr uint32_t kWhole = ~0u;
  std::vector<uint32_t> first;  // per item: its first entry in `ranges`, or kWhole
  std::vector<uint32_t> count;  // per item: its number of entries
  std::vector<Range> ranges;
  void reset(size_t items) {
    first.assign(items, kWhole);
    count.assign(items, 0);
    ranges.clear();
  }
  bool whole(uint32_t item) const { return item >= first.size() || first[item] == kWhole; }
};

struct DrawItem {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  Mat4 model;
  Bounds worldBounds;
  bool castShadows = true;
  bool receiveShadows = true;
  bool transparent = false;  // alpha < 1 or water: drawn after the opaque items, far to near
  // Drawn where the view's eye is drawFrom..drawTo m from lodBounds (detail levels).
  float drawFrom = 0, drawTo = 1e30f;
  Bounds lodBounds;
  // Small moving parts (a rider's limbs, a bicycle's cranks) are drawn merged, see
  // RenderFrame::merged: such a part's own item stays in the list but is not drawn where
  // a merged item draws it.
  bool viewMerged = false;    // drawn by a merged item in the views
  bool shadowMerged = false;  // drawn by a merged item in the shadow pass
  int merged = -1;            // a merged item: its index in RenderFrame::merged
  bool shadowOnly = false;    // drawn only into the shadow map (MeshRenderer::shadowsOnly, or a merged shadow item)
  // A static batch's spans in index order, culled one by one (nullptr: culled whole).
  const std::vector<MeshSpan>* spans = nullptr;
};

// Moving parts drawn with one draw: the backend moves their vertices into world space each
// frame (the item's model is the identity) and draws them with the item's material.
struct MergedParts {
  std::vector<uint32_t> parts;  // indices into RenderFrame::items, in tree order
  size_t triangles = 0;
  // Parts of plain lit materials (the standard shader, no texture) of any colours: each
  // part's colour times its vertices' goes into the merged vertices, its glossiness into
  // their first texture coordinate, and the item's material is a white one.
  bool painted = false;
};

struct ViewData {
  const Camera* camera = nullptr;
  Mat4 view, projection, viewProjection;
  Vec3 eye;
  Vec3 forward;
  ClearMode clearMode = ClearMode::Sky;
  Color clearColor;
  float nearPlane = 0.3f, farPlane = 1000;
  std::vector<uint32_t> visible;  // indices into RenderFrame::items, opaque first
  DrawRanges parts;               // what of the visible items is drawn
};

struct LightData {
  Vec3 position;   // lamps
  Vec3 direction;  // sun: the direction the light travels, unit
  Color color;     // colour × intensity
  float range = 10;
};

struct SceneLook {
  Color ambient{0.42f, 0.45f, 0.52f, 1};
  bool fog = true;
  Color fogColor{0.70f, 0.78f, 0.86f, 1};
  float fogDensity = 0.004f;
  Color skyTop{0.24f, 0.46f, 0.80f, 1}, skyHorizon{0.72f, 0.82f, 0.92f, 1}, skyGround{0.36f, 0.38f, 0.36f, 1};
  float detailDensity = 1;
};

struct RenderFrame {
  int width = 0, height = 0;  // pixels
  int quality = 1;
  std::vector<DrawItem> items;
  std::vector<ViewData> views;  // in drawing order
  bool hasSun = false;
  bool sunShadows = false;
  LightData sun;
  static constexpr int kMaxLamps = 4;
  std::vector<LightData> lamps;  // the nearest kMaxLamps to the first view
  SceneLook look;
  // Shadow map: the sun's light-space matrix around the first view, and the casters.
  Mat4 shadowViewProjection;
  std::vector<uint32_t> shadowCasters;
  DrawRanges shadowParts;  // what of the casters is drawn
  std::vector<MergedParts> merged;

  size_t triangles(const DrawItem& it) const {
    return it.merged >= 0 ? merged[size_t(it.merged)].triangles : it.mesh->triangleCount();
  }
  // The triangles a pass draws of item i.
  size_t triangles(uint32_t i, const DrawRanges& parts) const {
    if (parts.whole(i)) return triangles(items[i]);
    size_t n = 0;
    for (uint32_t k = 0; k < parts.count[i]; ++k) n += parts.ranges[parts.first[i] + k].indexCount / 3;
    return n;
  }
};

}  // namespace platform
