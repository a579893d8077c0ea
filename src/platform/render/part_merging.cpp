#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/material.h"

namespace platform {

namespace {
// Moving parts of up to kMergeVertices vertices are merged per material (those of plain lit
// materials all together, painted), in groups no wider than kMergeReach m (so that what lies
// far apart is still culled apart). Each merged vertex
// is moved on the CPU every frame, about as dear as the driver's own work on it; what is
// saved is the draw's fixed cost, state and uniforms.
constexpr size_t kMergeVertices = 2048;
constexpr float kMergeReach = 8;  // m, the largest side of a group's bounds

Bounds joined(Bounds a, const Bounds& b) {
  a.encapsulate(b.min);
  a.encapsulate(b.max);
  return a;
}
bool withinReach(const Bounds& b) {
  const Vec3 size = b.max - b.min;
  return std::max({size.x, size.y, size.z}) <= kMergeReach;
}
// A material whose look the merged vertices can carry: the standard shader's, without a
// texture (MergedParts::painted).
bool paintable(const Material& m) {
  const Image* t = m.getTexture("_MainTex");
  return m.shader() == shaders::Standard && (!t || t->empty());
}
}  // namespace

// Groups the frame's first movingCount items (the moving renderers) into merged items: per
// material in the views (plain lit ones all together), regardless of it in the shadow pass,
// each group within reach. A
// part joins the first group of its kind that stays within reach with it, in tree order, so
// the grouping does not flicker as things move. A group of one part stays as it is. Only the
// grouping is done here; the drawing backend moves the vertices, so a headless run pays for
// none of it.
void Renderer::mergeParts(size_t movingCount) {
  frame_.merged.clear();
  for (size_t g = 0; g < partGroupCount_; ++g) partGroups_[g].parts.clear();
  partGroupCount_ = 0;
  if (!partMerging_) return;
  auto join = [&](const Material* material, bool receive, bool shadowPass, uint32_t part) {
    const Bounds& b = head_[part].worldBounds;
    for (size_t g = 0; g < partGroupCount_; ++g) {
      PartGroup& p = partGroups_[g];
      if (p.material != material || p.receiveShadows != receive || p.shadowPass != shadowPass) continue;
      const Bounds j = joined(p.bounds, b);
      if (!withinReach(j)) continue;
      p.bounds = j;
      p.parts.push_back(part);
      return;
    }
    if (partGroupCount_ == partGroups_.size()) partGroups_.emplace_back();
    PartGroup& p = partGroups_[partGroupCount_++];
    p.material = material;
    p.receiveShadows = receive;
    p.shadowPass = shadowPass;
    p.bounds = b;
    p.parts.push_back(part);
  };
  for (uint32_t i = 0; i < movingCount; ++i) {
    const DrawItem& it = head_[i];
    const std::string& shader = it.material->shader();
    // Cards turn about their own axis and water scrolls in world space: neither merges.
    if (it.transparent || shader == shaders::Card || shader == shaders::Water ||
        it.mesh->vertexCount() > kMergeVertices || !withinReach(it.worldBounds))
      continue;
    if (!it.shadowOnly) join(paintable(*it.material) ? &paintedMaterial_ : it.material, it.receiveShadows, false, i);
    if (it.castShadows) join(nullptr, false, true, i);
  }
  for (size_t g = 0; g < partGroupCount_; ++g) {
    const PartGroup& p = partGroups_[g];
    if (p.parts.size() < 2) continue;
    MergedParts m;
    m.parts = p.parts;
    DrawItem d;
    d.mesh = &mergedMesh_;
    m.painted = p.material == &paintedMaterial_;
    d.material = m.painted ? &paintedMaterial_ : head_[p.parts[0]].material;
    d.worldBounds = p.bounds;
    for (uint32_t i : p.parts) {
      DrawItem& part = head_[i];
      m.triangles += part.mesh->triangleCount();
      (p.shadowPass ? part.shadowMerged : part.viewMerged) = true;
    }
    d.castShadows = p.shadowPass;
    d.shadowOnly = p.shadowPass;
    d.receiveShadows = p.receiveShadows;
    d.merged = int(frame_.merged.size());
    frame_.merged.push_back(std::move(m));
    head_.push_back(d);
  }
}

}  // namespace platform
