#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/culling.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer_common.h"

namespace platform {

using namespace culling;
using namespace render_common;

// The static batches: the static renderers merged per material, shadow flags, detail level
// and region, each cut into spans for culling.

namespace {

// Static batches are cut into square regions of the ground plane, so that culling drops what
// the view does not see: a level's forest is a few kilometres long and one batch of it would
// be drawn whole from anywhere. A region's batch keeps its own vertices (those on a border
// are copied into both). Within a region the view culls square by square (see MeshSpan), so
// a wider region loses little culling and spares draws.
constexpr float kRegion = 128;  // m, side of a region
// Far stand-ins are batched in regions twice as wide (a quarter of the draws). Detail
// levels switch square by square inside them (see MeshSpan).
constexpr float kFarRegion = 2 * kRegion;

struct Cell {
  int64_t x, z;
  int64_t key() const { return (x << 32) ^ (z & 0xffffffff); }
};
Cell cellOf(float x, float z, float size) { return {int64_t(std::floor(x / size)), int64_t(std::floor(z / size))}; }
// A region's footprint of `size` m grown by the two squares that its triangles may reach
// beyond it, of unbounded height: detail levels switch by horizontal distance.
Bounds regionReach(Cell c, float size) {
  const float grow = 2 * MeshSpan::kSquare;
  return {{float(c.x) * size - grow, -1e9f, float(c.z) * size - grow},
          {float(c.x + 1) * size + grow, 1e9f, float(c.z + 1) * size + grow}};
}

// Copies vertex i of `from` to the end of `to`, keeping optional channels aligned.
uint32_t copyVertex(const Mesh& from, size_t i, Mesh& to) {
  const size_t n = to.positions.size();
  to.positions.push_back(from.positions[i]);
  to.normals.push_back(i < from.normals.size() ? from.normals[i] : Vec3::up());
  if (!from.uvs.empty() || !to.uvs.empty()) {
    to.uvs.resize(n, Vec2{});
    to.uvs.push_back(i < from.uvs.size() ? from.uvs[i] : Vec2{});
  }
  if (!from.colors.empty() || !to.colors.empty()) {
    to.colors.resize(n, Color::white());
    to.colors.push_back(i < from.colors.size() ? from.colors[i] : Color::white());
  }
  return uint32_t(n);
}

// The pieces of a mesh that share no vertex (a forest's crowns, its rocks), as a component
// number per triangle.
std::vector<uint32_t> pieces(const Mesh& m) {
  std::vector<uint32_t> parent(m.positions.size());
  for (uint32_t i = 0; i < parent.size(); ++i) parent[i] = i;
  auto root = [&](uint32_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3)
    for (int c = 1; c < 3; ++c) parent[root(m.indices[t + size_t(c)])] = root(m.indices[t]);
  std::vector<uint32_t> piece(m.indices.size() / 3);
  for (size_t t = 0; t < piece.size(); ++t) piece[t] = root(m.indices[t * 3]);
  return piece;
}

// A batch wider than a span is culled span by span: a region's batch that the view or the
// shadow map only grazes sends the driver the squares it touches, not the whole region
// (the software renderer's main thread pays for every vertex and triangle sent).
constexpr float kSpan = MeshSpan::kSquare;  // m, side of a span's square

// Orders a batch's triangles by the square of kSpan m their centre falls in (keeping their
// order within a square) and returns the squares' spans, bounds grown by `reach` m
// sideways; nullptr when the batch fits in one square.
std::shared_ptr<std::vector<MeshSpan>> cutIntoSpans(Mesh& m, float reach) {
  const Bounds all = m.bounds();
  if (all.max.x - all.min.x <= kSpan && all.max.z - all.min.z <= kSpan) return nullptr;
  const size_t triangles = m.indices.size() / 3;
  std::vector<std::pair<int64_t, uint32_t>> order(triangles);  // (square, triangle)
  for (size_t t = 0; t < triangles; ++t) {
    const Vec3 c =
        (m.positions[m.indices[t * 3]] + m.positions[m.indices[t * 3 + 1]] + m.positions[m.indices[t * 3 + 2]]) / 3.0f;
    const Cell cell = cellOf(c.x, c.z, kSpan);
    order[t] = {cell.z * (int64_t(1) << 32) + cell.x, uint32_t(t)};
  }
  std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<uint32_t> indices;
  indices.reserve(m.indices.size());
  auto spans = std::make_shared<std::vector<MeshSpan>>();
  for (size_t k = 0; k < order.size(); ++k) {
    if (k == 0 || order[k].first != order[k - 1].first)
      spans->push_back(
          {uint32_t(indices.size()), 0,
           Bounds{m.positions[m.indices[order[k].second * 3]], m.positions[m.indices[order[k].second * 3]]}});
    MeshSpan& s = spans->back();
    for (int c = 0; c < 3; ++c) {
      const uint32_t v = m.indices[order[k].second * 3 + uint32_t(c)];
      indices.push_back(v);
      s.bounds.encapsulate(m.positions[v]);
    }
    s.indexCount += 3;
  }
  m.indices = std::move(indices);
  for (MeshSpan& s : *spans) {
    s.bounds.min = s.bounds.min - Vec3{reach, 0, reach};
    s.bounds.max = s.bounds.max + Vec3{reach, 0, reach};
  }
  return spans;
}

// Where a triangle of a batch that chooses its detail level by squares belongs: the square
// that owns it and the bits of the squares it reaches (see MeshSpan).
struct SquareHome {
  Cell square;
  uint32_t reaches;
};

// Orders a batch's triangles by the square that owns them, then by the squares they reach
// (keeping their order within), and returns one span per owner and reach, bounds grown by
// `reach` m sideways. A square's spans follow one another, those that reach nowhere first.
std::shared_ptr<std::vector<MeshSpan>> cutIntoSquares(Mesh& m, const std::vector<SquareHome>& homes, float reach) {
  const size_t triangles = m.indices.size() / 3;
  std::vector<uint32_t> order(triangles);
  for (uint32_t t = 0; t < triangles; ++t) order[t] = t;
  auto key = [&](uint32_t t) {
    const SquareHome& h = homes[t];
    return std::make_tuple(h.square.z, h.square.x, h.reaches);
  };
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
  std::vector<uint32_t> indices;
  indices.reserve(m.indices.size());
  auto spans = std::make_shared<std::vector<MeshSpan>>();
  for (size_t k = 0; k < order.size(); ++k) {
    const uint32_t t = order[k];
    if (k == 0 || key(t) != key(order[k - 1])) {
      MeshSpan s{uint32_t(indices.size()), 0, Bounds{m.positions[m.indices[t * 3]], m.positions[m.indices[t * 3]]}};
      s.bySquare = true;
      s.squareX = int32_t(homes[t].square.x);
      s.squareZ = int32_t(homes[t].square.z);
      s.reaches = homes[t].reaches;
      spans->push_back(s);
    }
    MeshSpan& s = spans->back();
    for (int c = 0; c < 3; ++c) {
      const uint32_t v = m.indices[t * 3 + uint32_t(c)];
      indices.push_back(v);
      s.bounds.encapsulate(m.positions[v]);
    }
    s.indexCount += 3;
  }
  m.indices = std::move(indices);
  size_t head = 0;  // the first span of the square being walked
  for (size_t k = 0; k < spans->size(); ++k) {
    MeshSpan& s = (*spans)[k];
    s.bounds.min = s.bounds.min - Vec3{reach, 0, reach};
    s.bounds.max = s.bounds.max + Vec3{reach, 0, reach};
    if (s.squareX != (*spans)[head].squareX || s.squareZ != (*spans)[head].squareZ || k == 0) {
      head = k;
      s.squareBounds = s.bounds;
    } else {
      (*spans)[head].squareBounds.encapsulate(s.bounds.min);
      (*spans)[head].squareBounds.encapsulate(s.bounds.max);
    }
    ++(*spans)[head].squareSpans;
  }
  return spans;
}

}  // namespace

bool Renderer::rebuildStaticBatches(const std::vector<MeshRenderer*>& statics) {
  // long: one pass over the static renderers whose steps share the open batches and their vertex maps
  uint64_t key = statics.size();
  for (const MeshRenderer* mr : statics) {
    key = mix(key, uint64_t(reinterpret_cast<uintptr_t>(mr)));
    key = mix(key, uint64_t(reinterpret_cast<uintptr_t>(mr->sharedMaterial().get())));
    key = mix(key, mr->mesh->version);
    key = mix(key, uint64_t(mr->shadowsOnly));
    key = mix(key, uint64_t(reinterpret_cast<uintptr_t>(mr->farMaterial.get())));
    key = mix(key, uint64_t(reinterpret_cast<uintptr_t>(mr->farthestMaterial.get())));
    if (mr->farMesh) key = mix(mix(key, mr->farMesh->version), uint64_t(mr->farDistance * 1000));
    if (mr->farthestMesh) key = mix(mix(key, mr->farthestMesh->version), uint64_t(mr->farthestDistance * 1000));
  }
  if (key == staticKey_) return false;
  staticKey_ = key;
  batches_.clear();
  // One batch per material, shadow flags, detail level and region; a batch is split when it
  // grows past about a million vertices so that uploads stay moderate.
  std::map<std::tuple<const Material*, bool, bool, bool, float, int64_t>, size_t> open;
  Mesh world;
  std::unordered_map<size_t, std::vector<uint32_t>> remap;    // per batch: source vertex -> batch vertex
  std::unordered_map<size_t, std::vector<SquareHome>> homes;  // per batch of a detail level: per triangle
  // level: 0 the only one, 1 near, 2 a stand-in (far or farthest), drawn from..to m away.
  // A stand-in draws with `standIn`, or the renderer's own material when that is null.
  auto add = [&](const MeshRenderer& mr, const Mesh& mesh, int level, float from, float to,
                 const std::shared_ptr<Material>& standIn) {
    if (level == 2 && mr.shadowsOnly) return;  // a stand-in casts no shadow: nothing to draw
    const std::shared_ptr<Material>& material = level == 2 && standIn ? standIn : mr.sharedMaterial();
    world = Mesh{};
    world.append(mesh, mr.node().localToWorld());
    remap.clear();
    const float size = level == 2 ? kFarRegion : kRegion;
    auto put = [&](size_t t, Cell cell, SquareHome home) {
      auto k = std::make_tuple(material.get(), mr.castShadows, mr.receiveShadows, mr.shadowsOnly, from, cell.key());
      auto it = open.find(k);
      if (it == open.end() || batches_[it->second].mesh->vertexCount() + 3 > (1u << 20)) {
        if (it != open.end()) remap.erase(it->second);
        // Cards cast no shadow (turning to the camera, they would cast a different one from
        // each place); a coarse mesh does: the shadow map reaches some 60 m ahead, where a
        // forest turns coarse, and its shadows must not come and go as the trees switch.
        const bool casts = mr.castShadows && (level < 2 || material->shader() != shaders::Card);
        Batch b{std::make_shared<Mesh>(), material, casts, mr.receiveShadows, {}, from, to, {}, {}};
        b.shadowsOnly = mr.shadowsOnly;
        // The region's footprint and the squares beyond its border that its triangles reach.
        if (level > 0) b.lodBounds = regionReach(cell, size);
        batches_.push_back(std::move(b));
        it = open.insert_or_assign(k, batches_.size() - 1).first;
      }
      Mesh& into = *batches_[it->second].mesh;
      std::vector<uint32_t>& map = remap[it->second];
      if (map.empty()) map.assign(world.positions.size(), ~0u);
      for (int c = 0; c < 3; ++c) {
        uint32_t& v = map[world.indices[t + size_t(c)]];
        if (v == ~0u) v = copyVertex(world, world.indices[t + size_t(c)], into);
        into.indices.push_back(v);
      }
      if (level > 0) homes[it->second].push_back(home);
    };
    // A small piece stays whole, in the region (and with detail levels the square) of its
    // centre, so that a tree or a rock is never shown half near and half far; what is larger
    // than half a region (a terrain, a track) is cut triangle by triangle, each owned by the
    // square of its centre and reaching the squares it overlaps (see MeshSpan).
    const std::vector<uint32_t>& idx = world.indices;
    const std::vector<uint32_t> piece = pieces(world);
    std::unordered_map<uint32_t, Bounds> pieceBounds;
    for (size_t t = 0; t < piece.size(); ++t) {
      auto [it, fresh] = pieceBounds.try_emplace(piece[t]);
      for (int c = 0; c < 3; ++c) {
        const Vec3 p = world.positions[idx[t * 3 + size_t(c)]];
        if (fresh && c == 0) it->second = Bounds{p, p};
        it->second.encapsulate(p);
      }
    }
    auto small = [](const Bounds& b) { return b.extents().x < kRegion / 4 && b.extents().z < kRegion / 4; };
    const Bounds all = world.bounds();
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      const Bounds& pb = small(all) ? all : pieceBounds[piece[t / 3]];
      const Vec3 a = world.positions[idx[t]], b = world.positions[idx[t + 1]], c = world.positions[idx[t + 2]];
      const Vec3 centre = small(pb) ? pb.center() : (a + b + c) / 3.0f;
      if (level == 0) {
        put(t, cellOf(centre.x, centre.z, size), {});
        continue;
      }
      SquareHome home{cellOf(centre.x, centre.z, kSpan), 0};
      if (!small(pb)) {
        const Cell lo = cellOf(std::min({a.x, b.x, c.x}), std::min({a.z, b.z, c.z}), kSpan);
        const Cell hi = cellOf(std::max({a.x, b.x, c.x}), std::max({a.z, b.z, c.z}), kSpan);
        for (int64_t x = std::max(lo.x, home.square.x - 2); x <= std::min(hi.x, home.square.x + 2); ++x)
          for (int64_t z = std::max(lo.z, home.square.z - 2); z <= std::min(hi.z, home.square.z + 2); ++z)
            if (x != home.square.x || z != home.square.z)
              home.reaches |= 1u << ((z - home.square.z + 2) * 5 + (x - home.square.x + 2));
      }
      // The region of the owning square, which lies wholly inside one.
      put(t, cellOf((float(home.square.x) + 0.5f) * kSpan, (float(home.square.z) + 0.5f) * kSpan, size), home);
    }
  };
  for (const MeshRenderer* mr : statics) {
    const bool lod = mr->farMesh && !mr->farMesh->indices.empty() && mr->farDistance > 0;
    const bool farthest =
        lod && mr->farthestMesh && !mr->farthestMesh->indices.empty() && mr->farthestDistance > mr->farDistance;
    if (!lod) {
      add(*mr, *mr->mesh, 0, 0, 1e30f, nullptr);
      continue;
    }
    add(*mr, *mr->mesh, 1, 0, mr->farDistance, nullptr);
    add(*mr, *mr->farMesh, 2, mr->farDistance, farthest ? mr->farthestDistance : 1e30f, mr->farMaterial);
    if (farthest)
      add(*mr, *mr->farthestMesh, 2, mr->farthestDistance, 1e30f,
          mr->farthestMaterial ? mr->farthestMaterial : mr->farMaterial);
  }
  for (size_t i = 0; i < batches_.size(); ++i) {
    Batch& b = batches_[i];
    ++b.mesh->version;
    b.bounds = b.mesh->bounds();
    // A card reaches its offset to either side of its axis, whichever way it turns.
    float reach = 0;
    if (b.material->shader() == shaders::Card)
      for (const Vec2& uv : b.mesh->uvs) reach = std::max(reach, std::fabs(uv.x));
    b.bounds.min = b.bounds.min - Vec3{reach, 0, reach};
    b.bounds.max = b.bounds.max + Vec3{reach, 0, reach};
    auto h = homes.find(i);
    b.spans = h != homes.end() ? cutIntoSquares(*b.mesh, h->second, reach) : cutIntoSpans(*b.mesh, reach);
  }
  return true;
}

}  // namespace platform
