#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world.h"

#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/terrain.h"

namespace platform {

namespace {

// Where bounds lie from a culling volume: surely wholly outside it, surely wholly inside it,
// or neither for sure.
enum class Cover { Out, Partly, In };

// Frustum planes (a, b, c, d with a·x + b·y + c·z + d >= 0 inside) from a view-projection
// matrix in OpenGL clip conventions.
struct Frustum {
  Vec4 planes[6];
  explicit Frustum(const Mat4& m) {
    auto row = [&](int r) { return Vec4{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto add = [](Vec4 a, Vec4 b, float s) { return Vec4{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w}; };
    planes[0] = add(r3, r0, 1);
    planes[1] = add(r3, r0, -1);
    planes[2] = add(r3, r1, 1);
    planes[3] = add(r3, r1, -1);
    planes[4] = add(r3, r2, 1);
    planes[5] = add(r3, r2, -1);
  }
  bool intersects(const Bounds& b) const {
    Vec3 c = b.center(), e = b.extents();
    for (const Vec4& p : planes) {
      float d = p.x * c.x + p.y * c.y + p.z * c.z + p.w;
      float r = e.x * std::fabs(p.x) + e.y * std::fabs(p.y) + e.z * std::fabs(p.z);
      if (d + r < 0) return false;
    }
    return true;
  }
  // The same test on the planes whose bits `mask` has set, for bounds within bounds that
  // cover() found inside the others.
  bool intersects(const Bounds& b, uint32_t mask) const {
    const Vec3 c = b.center(), e = b.extents();
    for (uint32_t bits = mask; bits; bits &= bits - 1) {
      const Vec4& p = planes[__builtin_ctz(bits)];
      float d = p.x * c.x + p.y * c.y + p.z * c.z + p.w;
      float r = e.x * std::fabs(p.x) + e.y * std::fabs(p.y) + e.z * std::fabs(p.z);
      if (d + r < 0) return false;
    }
    return true;
  }
  // Where bounds lie from the planes whose bits `mask` has set (the others being known to
  // hold all of them), leaving in `mask` the planes they may reach across. Out and In only
  // with a margin of 1e-4 of the sizes of the terms summed, far above their rounding:
  // whatever lies within bounds found Out fails intersects(), and whatever lies within them
  // passes it for each plane they are found inside.
  Cover cover(const Bounds& b, uint32_t& mask) const {
    const Vec3 c = b.center(), e = b.extents();
    uint32_t across = 0;
    for (uint32_t bits = mask; bits; bits &= bits - 1) {
      const int k = __builtin_ctz(bits);
      const Vec4& p = planes[k];
      const float ax = std::fabs(p.x), ay = std::fabs(p.y), az = std::fabs(p.z);
      const float d = p.x * c.x + p.y * c.y + p.z * c.z + p.w;
      const float r = e.x * ax + e.y * ay + e.z * az;
      const float margin = 1e-4f * (ax * (std::fabs(c.x) + e.x) + ay * (std::fabs(c.y) + e.y) +
                                    az * (std::fabs(c.z) + e.z) + std::fabs(p.w));
      if (d + r < -margin) return Cover::Out;
      if (d - r < margin) across |= 1u << k;
    }
    mask = across;
    return across ? Cover::Partly : Cover::In;
  }
};

// What the views see of an item's spans: what meets the view's frustum. Masks have a bit
// per plane of the frustum.
struct ViewSeen {
  static constexpr uint32_t kAll = 0x3f;
  const Frustum& frustum;
  const GroundHorizon& ground;  // what the ground hides from the view's eye
  bool operator()(const Bounds& b, uint32_t mask = kAll) const { return frustum.intersects(b, mask); }
  Cover cover(const Bounds& b, uint32_t& mask) const { return frustum.cover(b, mask); }
  bool mayHide() const { return ground.active(); }
  bool hides(const Bounds& b) const { return ground.hides(b); }
};

// What the shadow map draws of a caster: what lies in the map's box and casts its shadow
// into the first view. A caster's shadow falls within its bounds swept away from the sun
// across the map's depth (`sweep`); where that misses the view, no shadow of it is seen.
// Masks have a bit per plane of the map's box, then per plane of the view.
struct ShadowSeen {
  static constexpr uint32_t kAll = 0xfff;
  const Frustum& map;
  const Frustum& view;
  Vec3 sweep;
  Bounds swept(const Bounds& b) const {
    Bounds s = b;
    s.encapsulate(b.min + sweep);
    s.encapsulate(b.max + sweep);
    return s;
  }
  bool operator()(const Bounds& b, uint32_t mask = kAll) const {
    return map.intersects(b, mask & 0x3f) && ((mask >> 6) == 0 || view.intersects(swept(b), mask >> 6));
  }
  // Sweeping keeps what lies within b inside swept(b), so the two covers combine.
  Cover cover(const Bounds& b, uint32_t& mask) const {
    uint32_t m = mask & 0x3f, v = mask >> 6;
    if (map.cover(b, m) == Cover::Out) return Cover::Out;
    if (v && view.cover(swept(b), v) == Cover::Out) return Cover::Out;
    mask = m | v << 6;
    return mask ? Cover::Partly : Cover::In;
  }
  // The ground hides no shadow: a hidden caster may cast one into view.
  bool mayHide() const { return false; }
  bool hides(const Bounds&) const { return false; }
};

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

// Small deterministic generator for scattering details (same grass every run).
struct Rng {
  uint32_t s;
  float next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return float(s & 0xffffff) / float(0x1000000);
  }
};

Color scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Distance in metres past which the fog hides everything: the shader's fog keeps
// exp(-(density · d)²) of a surface's own colour, under 2 % beyond 2 / density, where the sky
// behind it is mostly the fog's colour too (a far ridge against the sky differs from it by
// a few steps of 8-bit colour). The view's far plane comes in to there, and culling with it.
float fogReach(const SceneLook& look) {
  if (!look.fog || look.fogDensity <= 0) return 1e30f;
  return 2.0f / look.fogDensity;
}

// The horizontal distance from `eye` to the squares x0..x1, z0..z1 of MeshSpan::kSquare m,
// squared: to their nearest point, and to the farthest corner of their rectangle. The nearest
// distance of each square within lies between the two, rounding included: the clamped
// coordinates are whole multiples of the side, and rounding keeps the order of what it rounds.
float squaresNear2(Vec3 eye, int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
  const float size = MeshSpan::kSquare;
  const float dx = std::clamp(eye.x, float(x0) * size, float(x1 + 1) * size) - eye.x,
              dz = std::clamp(eye.z, float(z0) * size, float(z1 + 1) * size) - eye.z;
  return dx * dx + dz * dz;
}
float squaresFar2(Vec3 eye, int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
  const float size = MeshSpan::kSquare;
  const float fx = std::max(std::fabs(eye.x - float(x0) * size), std::fabs(eye.x - float(x1 + 1) * size)),
              fz = std::max(std::fabs(eye.z - float(z0) * size), std::fabs(eye.z - float(z1 + 1) * size));
  return fx * fx + fz * fz;
}

// A square of an item that chooses its detail level by squares, seen from `eye`: at the
// item's level, from..to m (In), out of it with no square its triangles may reach in it
// (Out), or out of it near enough to the level's border that some of its spans may be drawn
// (Border).
enum class SquareLevel { In, Out, Border };
SquareLevel squareLevel(int32_t x, int32_t z, Vec3 eye, float from, float to) {
  const float d2 = squaresNear2(eye, x, z, x, z);
  if (d2 >= from * from && d2 < to * to) return SquareLevel::In;
  // The squares reached lie within two squares (2.83 sides) of this one.
  const float d = std::sqrt(d2), margin = 2.83f * MeshSpan::kSquare;
  return d + margin < from || d - margin >= to ? SquareLevel::Out : SquareLevel::Border;
}

// Whether a square that the triangles of a span of square (x, z) reach over its border
// (`reaches`, see MeshSpan) lies from..to m from `eye`, horizontally.
bool reachesInRange(int32_t x, int32_t z, uint32_t reaches, Vec3 eye, float from, float to) {
  for (uint32_t bits = reaches; bits;) {
    const int bit = __builtin_ctz(bits);
    bits &= bits - 1;
    const float d2 = squaresNear2(eye, x + bit % 5 - 2, z + bit / 5 - 2, x + bit % 5 - 2, z + bit / 5 - 2);
    if (d2 >= from * from && d2 < to * to) return true;
  }
  return false;
}

bool isTransparent(const Material& m) { return m.color().a < 0.999f || m.shader() == shaders::Water; }

// Draws the OpenGL backend issues for a gathered frame; the null backend reports the same.
int sceneDrawCount(const RenderFrame& f) {
  int n = int(f.shadowCasters.size());
  for (const ViewData& v : f.views) n += int(v.visible.size()) + (v.clearMode == ClearMode::Sky ? 1 : 0);
  return n;
}

}  // namespace

Renderer::Renderer(Engine& engine) : engine_(engine) {
  detailMaterial_ = std::make_shared<Material>(shaders::Standard, Color::white());
  detailMaterial_->setFloat("_Glossiness", 0.0f);
}
Renderer::~Renderer() = default;

void Renderer::setQualityLevel(int level) { quality_ = std::clamp(level, 0, kMaxQuality); }

void Renderer::drawableSize(int& w, int& h) const {
  w = engine_.screen().width;
  h = engine_.screen().height;
}

// Bodies with `interpolate` set are drawn between their last two physics steps, so that
// frames faster than the 50 Hz step do not show the body standing still for one frame and
// jumping in the next. Everything else is drawn where its node is.
Mat4 Renderer::drawMatrix(const Node& node) const {
  const PhysicsWorld* physics = engine_.services().physics;
  if (!physics) return node.localToWorld();
  Vec3 p;
  Quat r;
  physics->drawPose(node, p, r);
  // drawPose hands back the node's own pose untouched when nothing is interpolated; the
  // node's full matrix keeps any shear from non-uniform scales above it.
  if (p == node.position() && r == node.rotation()) return node.localToWorld();
  // PhysicsWorld::drawTransform(node), without asking for the pose again.
  return Mat4::trs(p, r, node.lossyScale());
}

void Renderer::drawPose(const Node& node, Vec3& position, Quat& rotation) const {
  if (const PhysicsWorld* physics = engine_.services().physics) {
    physics->drawPose(node, position, rotation);
  } else {
    position = node.position();
    rotation = node.rotation();
  }
}

// Enabled drawing components, in tree order. Static renderers go to the batches as they
// are: their bounds and matrices are the batch's, built once. Only the others pay for a
// pose and world bounds each frame.
void Renderer::collect() {
  statics_.clear();
  terrains_.clear();
  for (MeshRenderer* mr : meshRenderers_.get(engine_)) {
    if (!mr->enabled() || !mr->mesh || !mr->sharedMaterial() || mr->mesh->indices.empty()) continue;
    if (mr->isStatic) {
      statics_.push_back(mr);
      continue;
    }
    Mat4 model = drawMatrix(mr->node());
    Bounds wb = mr->mesh->bounds().transformed(model);
    const Material* mat = mr->sharedMaterial().get();
    head_.push_back(
        {mr->mesh.get(), mat, model, wb, mr->castShadows, mr->receiveShadows, isTransparent(*mat), 0, 1e30f, {}});
    head_.back().shadowOnly = mr->shadowsOnly;
  }
  for (Camera* cam : cameraIndex_.get(engine_))
    if (cam->enabled()) cameras_.push_back(cam);
  for (Light* light : lightIndex_.get(engine_))
    if (light->enabled()) lights_.push_back(light);
  for (RenderSettings* rs : settingsIndex_.get(engine_))
    if (rs->enabled()) {
      settings_ = rs;
      break;
    }
  for (Terrain* t : terrainIndex_.get(engine_))
    if (t->enabled()) terrains_.push_back(t);
}

namespace {

// Static batches are cut into square regions of the ground plane, so that culling drops what
// the view does not see: a level's forest is a few kilometres long and one batch of it would
// be drawn whole from anywhere. A region's batch keeps its own vertices (those on a border
// are copied into both). Within a region the view culls square by square (see MeshSpan), so
// a wider region loses little culling and spares draws: 128 m regions against 64 m ones
// draw level 21 at quality 1 with 113 draws instead of 153, for the same triangles to
// within 1 % and a few microseconds more of gathering.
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

// What the per-item tests of the passes read of each of the frame's items, side by side:
// a DrawItem spans three cache lines, of which these take one.
struct ItemTest {
  static constexpr uint32_t kViewMerged = 1, kShadowOnly = 2, kCasts = 4, kShadowMerged = 8, kTransparent = 16,
                            kBySquare = 32,  // chooses its level square by squares (see MeshSpan)
      kSpans = 64;                           // culled span by span

  Bounds world, lod;
  float from, to;
  uint32_t flags;
  static ItemTest of(const DrawItem& it) {
    const bool bySquare = it.spans && !it.spans->empty() && it.spans->front().bySquare;
    return {it.worldBounds, it.lodBounds, it.drawFrom, it.drawTo,
            (it.viewMerged ? kViewMerged : 0) | (it.shadowOnly ? kShadowOnly : 0) | (it.castShadows ? kCasts : 0) |
                (it.shadowMerged ? kShadowMerged : 0) | (it.transparent ? kTransparent : 0) |
                (bySquare ? kBySquare : 0) | (it.spans ? kSpans : 0)};
  }
};

// Whether an item's detail level is the one drawn from `eye`: the nearest point of its
// lodBounds lies drawFrom..drawTo m (times `scale`) away. An item that chooses its level
// square by square (see MeshSpan) passes while any square of its lodBounds may be in range.
bool inRange(const ItemTest& it, Vec3 eye, float scale) {
  if (it.from <= 0 && it.to >= 1e30f) return true;
  const Bounds& b = it.lod;
  const Vec3 c{std::clamp(eye.x, b.min.x, b.max.x), std::clamp(eye.y, b.min.y, b.max.y),
               std::clamp(eye.z, b.min.z, b.max.z)};
  const float d = (c - eye).length();
  if (!(it.flags & ItemTest::kBySquare)) return d >= it.from * scale && d < it.to * scale;
  const float fx = std::max(std::fabs(eye.x - b.min.x), std::fabs(eye.x - b.max.x)),
              fz = std::max(std::fabs(eye.z - b.min.z), std::fabs(eye.z - b.max.z));
  return d < it.to * scale && std::sqrt(fx * fx + fz * fz) >= it.from * scale;
}

// Flat copies of the static batches' spans for culling, walked every frame for every batch
// in view: per item the bounds of all its spans and the squares it owns, per group of spans
// (a square of an item that chooses its level by squares, else up to kGroupSpans spans in
// a row) their bounds, so that what is wholly in view, or wholly at its level, is kept in one
// test and what is wholly out of view is dropped in one.
struct SpanCulls {
  static constexpr uint32_t kGroupSpans = 4;
  struct Span {
    Bounds bounds;
    uint32_t firstIndex, indexCount, reaches;
  };
  struct Group {
    Bounds bounds;
    int32_t x, z;  // the square, for an item that chooses its level by squares
    uint32_t firstSpan, spanCount;
    uint32_t firstIndex, indexCount;  // of all its spans, which follow one another
  };
  struct Item {
    Bounds bounds;
    uint32_t firstGroup = 0, groupCount = 0, spanCount = 0;
    bool bySquare = false;
    int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;  // the squares it owns (bySquare)
  };
  std::vector<Item> items;
  std::vector<Group> groups;
  std::vector<Span> spans;

  // Appends the next item's copy; `list` may be null (culled whole).
  void add(const std::vector<MeshSpan>* list) {
    Item& item = items.emplace_back();
    if (!list || list->empty()) return;
    item.bySquare = list->front().bySquare;
    item.firstGroup = uint32_t(groups.size());
    item.spanCount = uint32_t(list->size());
    item.bounds = list->front().bounds;
    item.x0 = item.x1 = list->front().squareX;
    item.z0 = item.z1 = list->front().squareZ;
    for (size_t k = 0; k < list->size(); ++k) {
      const MeshSpan& s = (*list)[k];
      const bool opens = item.bySquare ? s.squareSpans > 0 : k % kGroupSpans == 0;
      if (opens)
        groups.push_back({item.bySquare ? s.squareBounds : s.bounds, s.squareX, s.squareZ, uint32_t(spans.size()), 0,
                          s.firstIndex, 0});
      Group& g = groups.back();
      g.bounds.encapsulate(s.bounds.min);
      g.bounds.encapsulate(s.bounds.max);
      ++g.spanCount;
      g.indexCount += s.indexCount;
      spans.push_back({s.bounds, s.firstIndex, s.indexCount, s.reaches});
      item.bounds.encapsulate(s.bounds.min);
      item.bounds.encapsulate(s.bounds.max);
      item.x0 = std::min(item.x0, s.squareX);
      item.z0 = std::min(item.z0, s.squareZ);
      item.x1 = std::max(item.x1, s.squareX);
      item.z1 = std::max(item.z1, s.squareZ);
    }
    item.groupCount = uint32_t(groups.size()) - item.firstGroup;
  }
};

// Culls item i's spans (the copies in `culls.items[c]`) with `seen` and, for an item that
// chooses its detail level by squares, by their distance from `eye`; records what remains
// for item i in `into`; false when nothing does. An item without spans, or with every span
// kept, is drawn whole. A span stays when it is in view and, choosing its level by squares,
// its square is at the item's level or a square its triangles reach is.
template <class Seen>
bool cullSpans(const ItemTest& it, const SpanCulls& culls, size_t c, uint32_t i, const Seen& seen, DrawRanges& into,
               Vec3 eye, float scale) {
  const SpanCulls::Item& item = culls.items[c];
  if (!(it.flags & ItemTest::kSpans) || item.spanCount == 0) return true;
  const float from = it.from * scale, to = it.to * scale;
  const bool allAtLevel = !item.bySquare || (squaresNear2(eye, item.x0, item.z0, item.x1, item.z1) >= from * from &&
                                             squaresFar2(eye, item.x0, item.z0, item.x1, item.z1) < to * to);
  uint32_t mask = Seen::kAll;  // the planes the item's spans may reach across
  const Cover whole = seen.cover(item.bounds, mask);
  if (whole == Cover::Out) return false;
  if (whole == Cover::In && allAtLevel && !seen.mayHide()) return true;
  const size_t start = into.ranges.size();
  size_t kept = 0;
  for (uint32_t gi = item.firstGroup; gi < item.firstGroup + item.groupCount; ++gi) {
    const SpanCulls::Group& g = culls.groups[gi];
    // A square out of view, or too far from its level's range for any square it reaches to
    // be in it, keeps none of its spans; one at its level keeps those in view.
    SquareLevel level = SquareLevel::In;
    if (!allAtLevel) {
      level = squareLevel(g.x, g.z, eye, from, to);
      if (level == SquareLevel::Out) continue;
    }
    uint32_t across = mask;
    const Cover cover = whole == Cover::In ? Cover::In : seen.cover(g.bounds, across);
    if (cover == Cover::Out || (item.bySquare && cover == Cover::Partly && !seen(g.bounds, across))) continue;
    if (seen.mayHide() && seen.hides(g.bounds)) continue;  // behind the ground
    // Consecutive spans join into one range.
    auto keep = [&](uint32_t firstIndex, uint32_t indexCount) {
      if (into.ranges.size() > start && into.ranges.back().firstIndex + into.ranges.back().indexCount == firstIndex)
        into.ranges.back().indexCount += indexCount;
      else
        into.ranges.push_back({firstIndex, indexCount});
    };
    if (cover == Cover::In && level == SquareLevel::In) {
      kept += g.spanCount;
      keep(g.firstIndex, g.indexCount);
      continue;
    }
    for (uint32_t k = g.firstSpan; k < g.firstSpan + g.spanCount; ++k) {
      const SpanCulls::Span& s = culls.spans[k];
      if ((level != SquareLevel::In && !reachesInRange(g.x, g.z, s.reaches, eye, from, to)) ||
          (cover != Cover::In && !seen(s.bounds, across)))
        continue;
      ++kept;
      keep(s.firstIndex, s.indexCount);
    }
  }
  if (kept == item.spanCount) {
    into.ranges.resize(start);
    return true;
  }
  if (kept == 0) return false;
  into.first[i] = uint32_t(start);
  into.count[i] = uint32_t(into.ranges.size() - start);
  return true;
}

}  // namespace

bool Renderer::rebuildStaticBatches(const std::vector<MeshRenderer*>& statics) {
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

namespace {
// The detail mask at (fx, fz), fractions 0..1 of the heightfield's extent, bilinear.
float maskWeight(const Heightfield& hf, const std::vector<float>& mask, float fx, float fz) {
  const float gx = fx * float(hf.countX - 1), gz = fz * float(hf.countZ - 1);
  const int ix = std::min(int(gx), hf.countX - 2), iz = std::min(int(gz), hf.countZ - 2);
  const float tx = gx - float(ix), tz = gz - float(iz);
  auto at = [&](int x, int z) { return mask[size_t(z) * size_t(hf.countX) + size_t(x)]; };
  return (at(ix, iz) * (1 - tx) + at(ix + 1, iz) * tx) * (1 - tz) +
         (at(ix, iz + 1) * (1 - tx) + at(ix + 1, iz + 1) * tx) * tz;
}
}  // namespace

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
    size_t count = std::min(kMaxTufts, size_t(hf->sizeX * hf->sizeZ * perM2));
    std::vector<std::shared_ptr<Mesh>> chunks(kChunks * kChunks);
    for (auto& c : chunks) c = std::make_shared<Mesh>();
    const std::vector<float>* mask =
        t->detailMask && t->detailMask->size() == hf->heights.size() ? t->detailMask.get() : nullptr;
    Rng rng{0x2545f491u};
    for (size_t i = 0; i < count; ++i) {
      float fx = rng.next(), fz = rng.next();
      float x = hf->origin.x + fx * hf->sizeX, z = hf->origin.z + fz * hf->sizeZ;
      if (mask && rng.next() >= maskWeight(*hf, *mask, fx, fz)) continue;
      Vec3 n = hf->normalAt(x, z);
      if (1 - n.y > t->detailMaxSlope) continue;
      Vec3 base = toWorld.transformPoint({x, hf->heightAt(x, z), z});
      float h = 0.25f + 0.3f * rng.next(), w = 0.18f + 0.12f * rng.next();
      float a = rng.next() * kPi;
      Color c = scaled(t->detailColor, 0.75f + 0.5f * rng.next());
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

// The static part of a frame: the batches' items, then the grass's, the same from frame to
// frame until either is rebuilt (or a batch's material changes). The frame keeps them at the
// end of its items, so a frame with as many moving items as the last one writes only those.
struct Renderer::StaticPart {
  std::vector<DrawItem> items;
  size_t batchCount = 0;  // items [0, batchCount) are the batches, whose materials say transparent
  SpanCulls culls;        // per item
  // The items' materials, each once, by first appearance: its version when last read and
  // its first place in the part's sequence of (material, mesh) pairs; per item its slot.
  std::vector<const Material*> materials;
  std::vector<uint64_t> versions;
  std::vector<uint32_t> firstPlace;
  std::vector<uint32_t> materialSlot;
  std::vector<uint32_t> slotPlace;   // per slot, this frame: the material's first place in the frame
  std::vector<ItemTest> tests;       // per item
  std::vector<ItemTest> frameTests;  // per item of the frame, ending with `tests`
  bool inFrame = false;              // frame_.items ends with `items`, frameTests with `tests`
};

void Renderer::buildStaticPart() {
  if (!static_) static_ = std::make_unique<StaticPart>();
  StaticPart& part = *static_;
  part = StaticPart{};
  for (const Batch& b : batches_) {
    part.items.push_back({b.mesh.get(), b.material.get(), Mat4{}, b.bounds, b.castShadows, b.receiveShadows,
                          isTransparent(*b.material), b.drawFrom, b.drawTo, b.lodBounds});
    part.items.back().spans = b.spans.get();
    part.items.back().shadowOnly = b.shadowsOnly;
  }
  part.batchCount = part.items.size();
  // Grass only near the camera: a tuft of 25 to 55 cm is under three pixels tall beyond
  // kGrassReach m, so a chunk whose nearest point lies farther is not drawn.
  constexpr float kGrassReach = 80;
  for (const Batch& b : details_)
    part.items.push_back(
        {b.mesh.get(), b.material.get(), Mat4{}, b.bounds, false, true, false, 0, kGrassReach, b.bounds});
  std::unordered_map<const Material*, uint32_t> slots;
  for (size_t j = 0; j < part.items.size(); ++j) {
    const Material* m = part.items[j].material;
    auto [at, fresh] = slots.try_emplace(m, uint32_t(part.materials.size()));
    if (fresh) {
      part.materials.push_back(m);
      part.versions.push_back(m->version());
      part.firstPlace.push_back(uint32_t(2 * j));
    }
    part.materialSlot.push_back(at->second);
    part.culls.add(part.items[j].spans);
    part.tests.push_back(ItemTest::of(part.items[j]));
  }
  part.slotPlace.resize(part.materials.size());
}

// The frame's items: the moving ones and the merged ones (head_), then the static part.
void Renderer::placeItems() {
  StaticPart& part = *static_;
  bool changed = false;
  for (size_t k = 0; k < part.materials.size(); ++k)
    if (part.versions[k] != part.materials[k]->version()) {
      part.versions[k] = part.materials[k]->version();
      changed = true;
    }
  if (changed) {
    for (size_t j = 0; j < part.batchCount; ++j) {
      part.items[j].transparent = isTransparent(*part.items[j].material);
      part.tests[j] = ItemTest::of(part.items[j]);
    }
    part.inFrame = false;
  }
  const size_t head = head_.size();
  if (!part.inFrame || frame_.items.size() != head + part.items.size()) {
    frame_.items.resize(head);
    frame_.items.insert(frame_.items.end(), part.items.begin(), part.items.end());
    part.frameTests.resize(head);
    part.frameTests.insert(part.frameTests.end(), part.tests.begin(), part.tests.end());
    part.inFrame = true;
  }
  std::copy(head_.begin(), head_.end(), frame_.items.begin());
  for (size_t i = 0; i < head; ++i) part.frameTests[i] = ItemTest::of(head_[i]);
}

// Each item's drawing group: (its material's, its mesh's) first place in the frame's sequence
// of (material, mesh) pairs, item by item, which orders them as their first appearance does.
// The moving items are ranked by a map each frame; of the static part only its few materials
// are looked up among them. Each static item's mesh is its own (the batches' and the grass
// chunks' meshes are made here, one each), first seen at its item.
void Renderer::rankItems() {
  StaticPart& part = *static_;
  const size_t head = head_.size();
  groupKey_.resize(frame_.items.size());
  // A table at most a quarter full, of a power-of-two size; no pointer is null.
  size_t size = 64;
  while (size < 8 * head) size *= 2;
  ranks_.assign(size, {nullptr, 0});
  auto slot = [&](const void* p) {
    size_t h = size_t((uint64_t(reinterpret_cast<uintptr_t>(p)) * 0x9e3779b97f4a7c15ull) >> 32) & (size - 1);
    while (ranks_[h].first && ranks_[h].first != p) h = (h + 1) & (size - 1);
    return h;
  };
  auto placeOf = [&](const void* p, size_t place) {
    std::pair<const void*, uint32_t>& e = ranks_[slot(p)];
    if (!e.first) e = {p, uint32_t(place)};
    return e.second;
  };
  for (size_t i = 0; i < head; ++i) {
    const uint64_t material = placeOf(frame_.items[i].material, 2 * i);
    groupKey_[i] = material << 32 | placeOf(frame_.items[i].mesh, 2 * i + 1);
  }
  for (size_t k = 0; k < part.materials.size(); ++k) {
    const std::pair<const void*, uint32_t>& e = ranks_[slot(part.materials[k])];
    part.slotPlace[k] = e.first ? e.second : uint32_t(2 * head) + part.firstPlace[k];
  }
  for (size_t j = 0; j < part.items.size(); ++j)
    groupKey_[head + j] = uint64_t(part.slotPlace[part.materialSlot[j]]) << 32 | uint32_t(2 * (head + j) + 1);
}

void Renderer::groundHorizon(const ViewData& v) {
  horizon_.clear();
  if (!groundOcclusion_) return;
  // The ground under the eye that hides what lies behind it, placed where its heightfield
  // says (its node does not move it).
  const Terrain* ground = nullptr;
  for (const Terrain* t : terrains_) {
    const Heightfield* hf = t->heightfield.get();
    if (!t->hidesBehind || !hf || !(t->node().localToWorld() == Mat4{})) continue;
    if (v.eye.x >= hf->origin.x && v.eye.z >= hf->origin.z && v.eye.x <= hf->origin.x + hf->sizeX &&
        v.eye.z <= hf->origin.z + hf->sizeZ) {
      ground = t;
      break;
    }
  }
  if (!ground) return;
  if (minimaOf_ != ground->heightfield) {
    minimaOf_ = ground->heightfield;
    minima_.build(*minimaOf_);
  }
  // The eye stands clear of the ground by more than the near plane, so that no sight line
  // meets the ground before the near plane cuts it.
  horizon_.build(*minimaOf_, minima_, ground->drawnBelow, v.eye, v.viewProjection, v.farPlane, v.nearPlane + 0.25f);
}

void Renderer::gather() {
  head_.clear();
  frame_.views.clear();
  frame_.lamps.clear();
  frame_.shadowCasters.clear();
  frame_.hasSun = false;
  frame_.sunShadows = false;
  frame_.quality = quality_;
  drawableSize(frame_.width, frame_.height);
  cameras_.clear();
  lights_.clear();
  settings_ = nullptr;

  collect();
  mergeParts(head_.size());
  const bool batchesRebuilt = rebuildStaticBatches(statics_);
  if (rebuildDetails(terrains_) || batchesRebuilt || !static_) buildStaticPart();
  placeItems();
  const size_t head = head_.size();
  const SpanCulls& culls = static_->culls;
  const std::vector<ItemTest>& tests = static_->frameTests;

  SceneLook& look = frame_.look;
  look = SceneLook{};
  if (settings_) {
    look.ambient = settings_->ambientColor;
    look.fog = settings_->fog;
    look.fogColor = settings_->fogColor;
    look.fogDensity = mathf::clamp(settings_->fogDensity, 0, 0.5f);
    look.skyTop = settings_->skyTopColor;
    look.skyHorizon = settings_->skyHorizonColor;
    look.skyGround = settings_->skyGroundColor;
    look.detailDensity = mathf::clamp01(settings_->terrainDetailDensity);
  }

  // Views in depth order; the first drawing camera also places the shadow map and picks
  // the lamps.
  std::stable_sort(cameras_.begin(), cameras_.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  rankItems();
  float aspect = frame_.height > 0 ? float(frame_.width) / float(frame_.height) : 1;
  for (const Camera* cam : cameras_) {
    ViewData v;
    v.camera = cam;
    // A camera carried by an interpolated body (a helmet view) moves with its drawing.
    Vec3 eye;
    Quat look;
    drawPose(cam->node(), eye, look);
    v.view = Mat4::trs(eye, look, Vec3::one()).inverse();
    v.nearPlane = cam->safeNear();
    v.farPlane = std::max(v.nearPlane * 2, std::min(cam->safeFar(), fogReach(frame_.look)));
    v.projection = Mat4::perspective(cam->safeFov(), aspect > 1e-4f ? aspect : 1, v.nearPlane, v.farPlane);
    v.viewProjection = v.projection * v.view;
    v.eye = eye;
    v.forward = look * Vec3::forward();
    v.clearMode = cam->clearMode;
    v.clearColor = cam->clearColor;
    Frustum fr(v.viewProjection);
    std::vector<uint32_t> transparent;
    v.parts.reset(frame_.items.size());
    groundHorizon(v);
    const ViewSeen inView{fr, horizon_};
    const size_t viewIndex = frame_.views.size();
    if (detailEyes_.size() <= viewIndex) detailEyes_.resize(viewIndex + 1, eye);
    if (!holdDetail_) detailEyes_[viewIndex] = eye;
    const Vec3 detailEye = detailEyes_[viewIndex];
    for (uint32_t i = 0; i < tests.size(); ++i) {
      const ItemTest& it = tests[i];
      if ((it.flags & (ItemTest::kViewMerged | ItemTest::kShadowOnly)) || !fr.intersects(it.world) ||
          !inRange(it, detailEye, detailScale_) || horizon_.hides(it.world) ||
          (i >= head && !cullSpans(it, culls, i - head, i, inView, v.parts, detailEye, detailScale_)))
        continue;
      (it.flags & ItemTest::kTransparent ? transparent : v.visible).push_back(i);
    }
    // Opaque: near to far in bands of kDepthBand m (the nearest point of each item's bounds),
    // so that the depth test spares the shading of what is hidden; within a band grouped by
    // material then mesh to spare state changes, in the order they first appear in the
    // frame's items. Not by address: where two surfaces meet at the same depth the first
    // drawn shows, and that must not depend on where the heap put them.
    constexpr float kDepthBand = 8;
    band_.resize(frame_.items.size());
    for (uint32_t i : v.visible) {
      const Bounds& b = tests[i].world;
      const Vec3 c{std::clamp(eye.x, b.min.x, b.max.x), std::clamp(eye.y, b.min.y, b.max.y),
                   std::clamp(eye.z, b.min.z, b.max.z)};
      band_[i] = uint32_t(std::min((c - eye).length() / kDepthBand, 1e6f));
    }
    std::sort(v.visible.begin(), v.visible.end(), [&](uint32_t a, uint32_t b) {
      if (band_[a] != band_[b]) return band_[a] < band_[b];
      const uint64_t x = groupKey_[a], y = groupKey_[b];
      return x != y ? x < y : a < b;
    });
    // Transparent: far to near.
    std::sort(transparent.begin(), transparent.end(), [&](uint32_t a, uint32_t b) {
      return (tests[a].world.center() - eye).lengthSquared() > (tests[b].world.center() - eye).lengthSquared();
    });
    v.visible.insert(v.visible.end(), transparent.begin(), transparent.end());
    frame_.views.push_back(std::move(v));
  }

  Vec3 eye = frame_.views.empty() ? Vec3{} : frame_.views[0].eye;
  Vec3 fwd = frame_.views.empty() ? Vec3::forward() : frame_.views[0].forward;
  std::vector<std::pair<float, LightData>> lamps;
  // A lamp whose reach lies wholly outside every view lights nothing drawn: it takes no
  // place among the kMaxLamps, and every lit pixel is spared its turn of the lamp loop.
  std::vector<Frustum> viewFrusta;
  for (const ViewData& v : frame_.views) viewFrusta.emplace_back(v.viewProjection);
  auto lightsAView = [&](Vec3 p, float range) {
    const Bounds reach{p - Vec3{range, range, range}, p + Vec3{range, range, range}};
    return viewFrusta.empty() ||
           std::any_of(viewFrusta.begin(), viewFrusta.end(), [&](const Frustum& f) { return f.intersects(reach); });
  };
  for (const Light* l : lights_) {
    Color c = scaled(l->color, mathf::clamp(l->intensity, 0, 8));
    if (l->type == LightType::Directional) {
      if (frame_.hasSun) continue;
      frame_.hasSun = true;
      frame_.sunShadows = l->shadows;
      frame_.sun = {{}, l->node().forward().normalized(), c, 0};
    } else {
      Vec3 p;
      Quat r;
      drawPose(l->node(), p, r);  // a lamp on an interpolated body (a bicycle's headlamp)
      const float range = std::max(l->range, 0.01f);
      if (!lightsAView(p, range)) continue;
      lamps.push_back({(p - eye).lengthSquared(), {p, {}, c, range}});
    }
  }
  std::sort(lamps.begin(), lamps.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < lamps.size() && i < size_t(RenderFrame::kMaxLamps); ++i)
    frame_.lamps.push_back(lamps[i].second);

  // The shadow map covers a square around the part of the view nearest the camera.
  if (quality_ >= 1 && frame_.hasSun && frame_.sunShadows && !frame_.views.empty()) {
    float radius = quality_ >= 2 ? 45.0f : 35.0f;  // metres
    Vec3 centre = eye + fwd * (radius * 0.7f);
    Vec3 dir = frame_.sun.direction;
    Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3::forward() : Vec3::up();
    Mat4 lightView = Mat4::lookAt(centre - dir * (radius * 3), centre, up);
    // Snap the centre to whole shadow texels so that edges do not crawl as the camera moves.
    float texel = 2 * radius / float(quality_ >= 2 ? 2048 : 1024);
    Vec3 lc = lightView.transformPoint(centre);
    float sx = std::round(lc.x / texel) * texel - lc.x, sy = std::round(lc.y / texel) * texel - lc.y;
    // Along the light, the box reaches 1.5 radii either side of the centre: what the map
    // receives on lies within it, and what stands farther towards the sun casts onto
    // ground outside the map.
    Mat4 proj = Mat4::orthographic(-radius + sx, radius + sx, -radius + sy, radius + sy, radius * 1.5f, radius * 4.5f);
    frame_.shadowViewProjection = proj * lightView;
    const Frustum fr(frame_.shadowViewProjection), seen(frame_.views[0].viewProjection);
    // The map's depth is 3 radii.
    const ShadowSeen castsSeen{fr, seen, dir * (radius * 3)};
    frame_.shadowParts.reset(frame_.items.size());
    for (uint32_t i = 0; i < tests.size(); ++i) {
      const ItemTest& it = tests[i];
      if ((it.flags & (ItemTest::kCasts | ItemTest::kShadowMerged | ItemTest::kTransparent)) != ItemTest::kCasts ||
          !inRange(it, detailEyes_[0], detailScale_) || !castsSeen(it.world) ||
          (i >= head &&
           !cullSpans(it, culls, i - head, i, castsSeen, frame_.shadowParts, detailEyes_[0], detailScale_)))
        continue;
      frame_.shadowCasters.push_back(i);
    }
  }

  stats_ = RenderStats{};
  stats_.items = int(frame_.items.size());
  stats_.staticBatches = int(batches_.size());
  for (const ViewData& v : frame_.views) stats_.visibleItems += int(v.visible.size());
}

void Renderer::render() {
  waitForDrawing();
  gather();
  drawScene(frame_);
}

void Renderer::endGui() {
  drawOverlay(frame_, drawList_);
  drawList_.clear();
}

namespace {
// Taps are rare; walking the live tree here (rather than keeping last frame's renderers)
// cannot meet an object destroyed since.
void pickIn(Node& n, const Ray& ray, float& bestT, Node*& best) {
  if (!n.activeSelf() || n.pendingDestroy()) return;
  if (n.layer != layers::IgnoreRaycast)
    for (MeshRenderer* mr : n.getComponents<MeshRenderer>()) {
      if (!mr->enabled() || mr->shadowsOnly || !mr->mesh || mr->mesh->indices.empty()) continue;
      float t = mr->worldBounds().raycast(ray.origin, ray.direction);
      if (t >= 0 && t < bestT) {
        bestT = t;
        best = &n;
      }
    }
  for (const auto& ch : n.children()) pickIn(*ch, ray, bestT, best);
}
}  // namespace

Node* Renderer::pickRay(const Ray& ray, float maxDistance) const {
  Node* best = nullptr;
  float bestT = maxDistance;
  SceneManager& sm = engine_.scenes();
  if (Scene* s = sm.activeScene())
    for (const auto& r : s->roots()) pickIn(*r, ray, bestT, best);
  for (const auto& r : sm.survivors().roots()) pickIn(*r, ray, bestT, best);
  return best;
}

bool Renderer::screenRay(float px, float py, Ray& ray, float& maxDistance) const {
  const Camera* cam = Camera::main(engine_);
  if (!cam && !frame_.views.empty()) cam = frame_.views[0].camera;
  if (!cam) return false;
  int w = frame_.width, h = frame_.height;
  if (w <= 0 || h <= 0) drawableSize(w, h);  // before the first frame
  ray = cam->screenPointToRay(px, py, float(w), float(h));
  maxDistance = cam->safeFar();
  return true;
}

Node* Renderer::pick(float px, float py) const {
  Ray r;
  float reach = 0;
  if (!screenRay(px, py, r, reach)) return nullptr;
  return pickRay(r, reach);
}

void NullRenderer::drawScene(const RenderFrame& frame) {
  stats_.drawCalls = sceneDrawCount(frame);
  for (uint32_t i : frame.shadowCasters) stats_.triangles += frame.triangles(i, frame.shadowParts);
  for (const ViewData& v : frame.views)
    for (uint32_t i : v.visible) stats_.triangles += frame.triangles(i, v.parts);
}

void Renderer::overlayOrder(const DrawList& list, std::vector<const DrawBatch*>& out, size_t& worldCount) {
  out.clear();
  for (const DrawBatch& b : list.batches())
    if (b.world && !b.indices.empty() && !b.vertices.empty()) out.push_back(&b);
  worldCount = out.size();
  for (const DrawBatch& b : list.batches())
    if (!b.world && !b.indices.empty() && !b.vertices.empty()) out.push_back(&b);
  std::stable_sort(out.begin() + std::ptrdiff_t(worldCount), out.end(),
                   [](const DrawBatch* a, const DrawBatch* b) { return a->order < b->order; });
  // A screen batch that covers none of the batches drawn since the last one with its texture
  // and matrix moves up behind that one, into its draw: where no two of them cover the same
  // pixel, their order does not show. A HUD of buttons, each a disc, an icon and a label,
  // takes a draw per texture instead of three per button.
  struct Rect {
    float x0, y0, x1, y1;
  };
  auto rectOf = [](const DrawBatch& b) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const DrawVertex& v : b.vertices) {
      x0 = std::min(x0, v.x);
      y0 = std::min(y0, v.y);
      x1 = std::max(x1, v.x);
      y1 = std::max(y1, v.y);
    }
    Rect r{1e30f, 1e30f, -1e30f, -1e30f};
    for (int k = 0; k < 4; ++k) {
      const Vec3 p = b.model.transformPoint({k & 1 ? x1 : x0, k & 2 ? y1 : y0, 0});
      r = {std::min(r.x0, p.x), std::min(r.y0, p.y), std::max(r.x1, p.x), std::max(r.y1, p.y)};
    }
    return r;
  };
  auto meet = [](const Rect& a, const Rect& b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1; };
  static thread_local std::vector<const DrawBatch*> placed;
  static thread_local std::vector<Rect> rects;
  placed.clear();
  rects.clear();
  for (size_t i = worldCount; i < out.size(); ++i) {
    const DrawBatch* b = out[i];
    const Rect r = rectOf(*b);
    const Image* texture = overlayTexture(*b);
    size_t at = placed.size();
    if (texture)
      for (size_t k = placed.size(); k > 0; --k) {
        const DrawBatch& p = *placed[k - 1];
        if (overlayTexture(p) == texture && p.model == b->model) {
          at = k;
          break;
        }
        if (meet(rects[k - 1], r)) break;
      }
    placed.insert(placed.begin() + std::ptrdiff_t(at), b);
    rects.insert(rects.begin() + std::ptrdiff_t(at), r);
  }
  std::copy(placed.begin(), placed.end(), out.begin() + std::ptrdiff_t(worldCount));
}

// The triangles of a draw are blended in their order, so consecutive batches drawn as one
// look as drawn one by one. A world batch's vertices are moved by its matrix as they go up
// (see GlRenderer::drawOverlay): world batches of any matrices share a draw.
size_t Renderer::overlayRunEnd(const std::vector<const DrawBatch*>& order, size_t from, size_t to) {
  const DrawBatch& first = *order[from];
  const Image* texture = overlayTexture(first);
  size_t end = from + 1;
  for (; end < to; ++end) {
    const DrawBatch& b = *order[end];
    const Image* t = overlayTexture(b);
    if (b.world != first.world || (!b.world && !(b.model == first.model)) || (t && texture && t != texture)) break;
    if (t) texture = t;
  }
  return end;
}

void NullRenderer::drawOverlay(const RenderFrame& frame, const DrawList& list) {
  std::vector<const DrawBatch*> order;
  size_t worldCount = 0;
  overlayOrder(list, order, worldCount);
  // World batches need a view to be drawn in.
  for (size_t i = 0; i < worldCount;) {
    i = overlayRunEnd(order, i, worldCount);
    if (!frame.views.empty()) ++stats_.drawCalls;
  }
  for (size_t i = worldCount; i < order.size(); ++stats_.drawCalls) i = overlayRunEnd(order, i, order.size());
}

}  // namespace platform
