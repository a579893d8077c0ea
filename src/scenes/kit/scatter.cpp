#include "scenes/kit/scatter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "scenes/kit/ground.h"
#include "scenes/kit/look.h"
#include "scenes/kit/track.h"

namespace scenes::kit {

using platform::Mat4;
using platform::Mesh;
using platform::Quat;
using platform::Vec3;

namespace {
constexpr float kCell = 8;        // m, side of the occupancy grid's cells
constexpr float kEdge = 2;        // m kept free along the ground's border
constexpr float kSpacing = 0.7f;  // a tree's footprint as a share of its crown's radius
constexpr float kSink = 0.15f;    // m a trunk's foot stands below the ground, on slopes too

// m, the nearest and the farthest Scatter::cardsFrom: from 90 m (with coarse trees from 80)
// a crown is some 20 pixels across, and from 130 the switch to the mesh leaves no pop in
// clear weather (lod_pop)
constexpr float kCardsNearest = 90, kCardsFarthest = 130;
// m, the same for trees turning to coarse meshes (crowns 6 x 4, cones and trunks of 6 and 5
// sides: a crown there is some 30 pixels across; from 60 m a crown entering at the screen's
// edge showed its change of outline, lod_pop)
constexpr float kCoarseTreesFrom = 80;
// m, where rocks turn to pyramids: a boulder of 1.7 m is 8 pixels tall at 720 lines
constexpr float kCoarsestRocksFrom = 150;
// m a rock's triangle lies under the ground drawn over it before it is left out (depth
// precision far away)
constexpr float kBuried = 0.02f;

// Appends a camera-facing card of a convex outline (x across, y up, counter-clockwise, m)
// whose axis stands at `foot`, scaled by `scale` (see shaders::Card). It is lit as the body
// it stands for: each corner's normal points from `centre` through it, tilted up by `lift`
// and towards the camera by `facing`.
void addCard(Mesh& into, const std::vector<platform::Vec2>& outline, platform::Vec2 centre, float lift, float facing,
             Vec3 foot, platform::Vec2 scale, platform::Color color) {
  const uint32_t base = uint32_t(into.positions.size());
  for (const platform::Vec2& p : outline) {
    into.positions.push_back({foot.x, foot.y + p.y * scale.y, foot.z});
    into.uvs.push_back({p.x * scale.x, 0});
    const Vec3 out = Vec3{p.x - centre.x, p.y - centre.y, 0}.normalized();
    into.normals.push_back((out + Vec3{0, lift, facing}).normalized());
    into.colors.push_back(color);
  }
  // The outline's own order: the card shader turns x to the camera's right, so an outline
  // counter-clockwise in (x across, y up) is the winding the renderer takes for the front.
  for (uint32_t i = 1; i + 1 < outline.size(); ++i)
    into.indices.insert(into.indices.end(), {base, base + i, base + i + 1});
}

// A trunk: a cylinder without its end discs, the top hidden in the crown and the foot
// kSink under the ground (a quarter of a tree's triangles in the shadow pass too).
std::shared_ptr<Mesh> openTrunk(float radius, float height, int segments) {
  auto m = Mesh::cylinder(radius, height, segments);
  std::vector<uint32_t> sides;
  for (size_t t = 0; t + 2 < m->indices.size(); t += 3) {
    const bool cap = std::fabs(m->normals[m->indices[t]].y) > 0.99f &&
                     std::fabs(m->normals[m->indices[t + 1]].y) > 0.99f &&
                     std::fabs(m->normals[m->indices[t + 2]].y) > 0.99f;
    if (!cap) sides.insert(sides.end(), m->indices.begin() + long(t), m->indices.begin() + long(t) + 3);
  }
  m->indices = std::move(sides);
  return m;
}

// How much wider a polygon of `to` corners must be drawn than one of `from` corners on the
// same circle for the same mean width (perimeter over pi): a coarse stand-in keeps the
// width of the shadow it stands for.
float asWideAs(int from, int to) {
  return float(from) * std::sin(platform::kPi / float(from)) / (float(to) * std::sin(platform::kPi / float(to)));
}

// How much larger a regular polygon of `to` corners must be than one of `from` corners for
// the same area (a card as much of the picture as the outline it stands for).
float sameArea(int from, int to) {
  auto area = [](int n) { return float(n) * std::sin(2 * platform::kPi / float(n)); };
  return std::sqrt(area(from) / area(to));
}

// Mesh::cone with its base as a fan from one corner (segments - 2 triangles) instead of from
// a centre vertex (segments): the same disc.
std::shared_ptr<Mesh> cone(float radius, float height, int segments) {
  auto m = Mesh::cone(radius, height, segments);
  // The base's centre, then its corners in order (the last repeating the first).
  uint32_t centre = 0;
  while (
      centre < m->positions.size() &&
      !(m->normals[centre].y < -0.99f && std::fabs(m->positions[centre].x) + std::fabs(m->positions[centre].z) < 1e-6f))
    ++centre;
  const uint32_t first = centre + 1, last = centre + 1 + uint32_t(segments);
  std::vector<uint32_t> kept;
  for (size_t t = 0; t + 2 < m->indices.size(); t += 3) {
    const uint32_t* tri = &m->indices[t];
    if (tri[0] != centre && tri[1] != centre && tri[2] != centre) {
      kept.insert(kept.end(), tri, tri + 3);
      continue;
    }
    // A centre fan's triangle (centre, a, b) becomes (first, a, b), the same way round,
    // but for the two that touch the first corner.
    uint32_t corner[2], n = 0;
    for (int k = 0; k < 3; ++k)
      if (tri[k] != centre) corner[n++] = tri[k];
    if (corner[0] == first || corner[1] == first || corner[0] == last || corner[1] == last) continue;
    for (int k = 0; k < 3; ++k) kept.push_back(tri[k] == centre ? first : tri[k]);
  }
  m->indices = std::move(kept);
  return m;
}

// `m` without the triangles that lie wholly below its centre (y <= 0).
std::shared_ptr<Mesh> upperHalf(std::shared_ptr<Mesh> m) {
  std::vector<uint32_t> kept;
  for (size_t t = 0; t + 2 < m->indices.size(); t += 3) {
    const bool below = m->positions[m->indices[t]].y <= 1e-5f && m->positions[m->indices[t + 1]].y <= 1e-5f &&
                       m->positions[m->indices[t + 2]].y <= 1e-5f;
    if (!below) kept.insert(kept.end(), m->indices.begin() + long(t), m->indices.begin() + long(t) + 3);
  }
  m->indices = std::move(kept);
  return m;
}

// `m` with x and z scaled by k.
std::shared_ptr<Mesh> widened(std::shared_ptr<Mesh> m, float k) {
  for (Vec3& p : m->positions) p = {p.x * k, p.y, p.z * k};
  return m;
}

// A circle's outline of `corners` points, radius r about the origin.
std::vector<platform::Vec2> outline(float r, int corners) {
  std::vector<platform::Vec2> v;
  for (int i = 0; i < corners; ++i) {
    const float a = 2 * platform::kPi * float(i) / float(corners);
    v.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return v;
}

// Draw streams of the random placements.
enum Salt { kAlong = 1, kSide, kLateral, kKind, kScale, kYaw, kTint, kX, kZ, kSizeX, kSizeY, kSizeZ };
}  // namespace

void pileStones(Mesh& into, const Mesh& shape, const std::vector<Stone>& stones, const platform::Heightfield& ground,
                float near, float far) {
  for (const Stone& s : stones) {
    const size_t first = into.indices.size();
    into.append(shape, s.place, s.tint);
    if (far < near) continue;
    auto buried = [&](uint32_t i) {
      const Vec3 p = into.positions[i];
      return p.y < lowestGroundDrawn(ground, p.x, p.z, near, far) - kBuried;
    };
    size_t kept = first;
    for (size_t t = first; t + 2 < into.indices.size(); t += 3) {
      const uint32_t a = into.indices[t], b = into.indices[t + 1], c = into.indices[t + 2];
      if (buried(a) && buried(b) && buried(c)) continue;
      into.indices[kept++] = a;
      into.indices[kept++] = b;
      into.indices[kept++] = c;
    }
    into.indices.resize(kept);
  }
}

void farStones(platform::MeshRenderer& r, const std::vector<Stone>& stones, const platform::Heightfield& ground) {
  auto far = std::make_shared<Mesh>(), farthest = std::make_shared<Mesh>();
  pileStones(*far, *Mesh::sphere(1, 6, 4), stones, ground, kStonesFarFrom, kCoarsestRocksFrom);
  // Its lower half is in the ground, or a sliver under a pixel above the far ground.
  pileStones(*farthest, *upperHalf(Mesh::sphere(1, 4, 2)), stones, ground, kCoarsestRocksFrom, 1e30f);
  r.farMesh = std::move(far);
  r.farDistance = kStonesFarFrom;
  r.farthestMesh = std::move(farthest);
  r.farthestDistance = kCoarsestRocksFrom;
}

Scatter::Scatter(const platform::Heightfield& ground, const Track* track, uint32_t seed)
    : ground_(ground), track_(track), dice_{seed} {}

void Scatter::keepClear(Vec3 centre, float radius) { zones_.push_back({centre, std::max(0.0f, radius)}); }

bool Scatter::fits(Vec3 at, float radius, float fromDirt) const {
  return fitsAnywhere(at, radius) && (!track_ || track_->clearance(at) >= radius + fromDirt);
}

bool Scatter::fitsAnywhere(Vec3 at, float radius) const {
  const float x0 = ground_.origin.x + kEdge, x1 = ground_.origin.x + ground_.sizeX - kEdge;
  const float z0 = ground_.origin.z + kEdge, z1 = ground_.origin.z + ground_.sizeZ - kEdge;
  if (at.x < x0 || at.x > x1 || at.z < z0 || at.z > z1) return false;
  auto apart = [&](const Footprint& f) { return std::hypot(at.x - f.at.x, at.z - f.at.z) >= radius + f.radius; };
  for (const Footprint& z : zones_)
    if (!apart(z)) return false;
  const float reach = radius + largest_;
  const int cx0 = int(std::floor((at.x - reach) / kCell)), cx1 = int(std::floor((at.x + reach) / kCell));
  const int cz0 = int(std::floor((at.z - reach) / kCell)), cz1 = int(std::floor((at.z + reach) / kCell));
  for (int cx = cx0; cx <= cx1; ++cx)
    for (int cz = cz0; cz <= cz1; ++cz) {
      auto it = grid_.find(cellKey(cx, cz));
      if (it == grid_.end()) continue;
      for (uint32_t i : it->second)
        if (!apart(placed_[i])) return false;
    }
  return true;
}

void Scatter::claim(Vec3 at, float radius) {
  grid_[cellKey(int(std::floor(at.x / kCell)), int(std::floor(at.z / kCell)))].push_back(uint32_t(placed_.size()));
  placed_.push_back({at, radius});
  largest_ = std::max(largest_, radius);
}

bool Scatter::addTree(Vec3 at, TreeKind kind, float scale, float yawDegrees) {
  scale = std::clamp(scale, 0.5f, 2.0f);
  const float crown = kCrownRadius * scale, footprint = crown * kSpacing;
  // The crown keeps off the dirt: its rim stands treeMargin clear of the edge.
  if (!fits(at, footprint, crown - footprint + std::max(0.0f, treeMargin))) return false;
  at.y = ground_.heightAt(at.x, at.z);
  claim(at, footprint);
  const int i = int(trees_.size());
  trees_.push_back({at, kind, scale, yawDegrees, dice_.range(i, kTint, 0.85f, 1.12f)});
  return true;
}

bool Scatter::addRock(Vec3 at, Vec3 size, float yawDegrees) {
  const float radius = std::max(size.x, size.z);
  if (!fits(at, radius, 0.3f)) return false;
  at.y = ground_.heightAt(at.x, at.z);
  claim(at, radius);
  const int i = int(rocks_.size());
  rocks_.push_back({at, size, yawDegrees, dice_.range(i, kTint, 0.85f, 1.1f)});
  return true;
}

int Scatter::treesAlong(int attempts, float nearLateral, float farLateral, float pineShare, float beyond) {
  if (!track_) return 0;
  int stood = 0;
  for (int k = 0; k < attempts; ++k) {
    const int i = draws_++;
    const float s = dice_.range(i, kAlong, -beyond, track_->length() + beyond);
    const float u = dice_.unit(i, kLateral);
    const float lateral = dice_.sign(i, kSide) * (nearLateral + (farLateral - nearLateral) * u * u);
    const Track::Sample line = track_->at(s);
    const Vec3 at = line.centre + line.tangent * (s - line.distance) + line.right * lateral;
    stood += randomTree(i, at, pineShare);
  }
  return stood;
}

bool Scatter::randomTree(int i, Vec3 at, float pineShare) {
  const TreeKind kind = dice_.chance(i, kKind, pineShare) ? TreeKind::Pine : TreeKind::Leafy;
  return addTree(at, kind, dice_.range(i, kScale, 0.75f, 1.35f), dice_.range(i, kYaw, 0, 360));
}

int Scatter::treesIn(int attempts, float minX, float minZ, float maxX, float maxZ, float pineShare) {
  int stood = 0;
  for (int k = 0; k < attempts; ++k) {
    const int i = draws_++;
    stood += randomTree(i, {dice_.range(i, kX, minX, maxX), 0, dice_.range(i, kZ, minZ, maxZ)}, pineShare);
  }
  return stood;
}

int Scatter::rocksAlong(int attempts, float nearLateral, float farLateral, float minSize, float maxSize) {
  if (!track_) return 0;
  int stood = 0;
  for (int k = 0; k < attempts; ++k) {
    const int i = draws_++;
    const Place p = track_->place(dice_.range(i, kAlong, 0, track_->length()),
                                  dice_.sign(i, kSide) * dice_.range(i, kLateral, nearLateral, farLateral));
    // Mostly small stones, now and then a boulder; flatter than wide.
    const float size = minSize + (maxSize - minSize) * dice_.unit(i, kScale) * dice_.unit(i, kScale);
    const Vec3 half{size * dice_.range(i, kSizeX, 1, 1.6f), size * dice_.range(i, kSizeY, 0.55f, 0.8f),
                    size * dice_.range(i, kSizeZ, 1, 1.6f)};
    stood += addRock(p.at, half, dice_.range(i, kYaw, 0, 360));
  }
  return stood;
}

int Scatter::rockGarden(int attempts, float from, float to, float minSize, float maxSize) {
  if (!track_) return 0;
  int stood = 0;
  for (int k = 0; k < attempts; ++k) {
    const int i = draws_++;
    const float d = dice_.range(i, kAlong, from, to);
    const float size = minSize + (maxSize - minSize) * dice_.unit(i, kScale);
    const Vec3 half{size * dice_.range(i, kSizeX, 1, 1.5f), size * dice_.range(i, kSizeY, 0.35f, 0.55f),
                    size * dice_.range(i, kSizeZ, 1, 1.5f)};
    const float radius = std::max(half.x, half.z), room = track_->at(d).width * 0.5f - radius;
    if (room <= 0) continue;
    const Place p = track_->place(d, dice_.range(i, kLateral, -room, room));
    if (!fitsAnywhere(p.at, radius)) continue;
    claim(p.at, radius);
    garden_.push_back({p.at, half, dice_.range(i, kYaw, 0, 360), dice_.range(i, kTint, 0.85f, 1.1f)});
    ++stood;
  }
  return stood;
}

void Scatter::build(platform::Scene& scene, const Palette& palette) const {
  // long: the shared meshes and materials of every kind of scenery, then one pass placing them
  // A near leafy crown is an 8 x 5 ball: at 720 lines it looks as a 10 x 7 one and draws
  // half the triangles (counted twice: in the view and in the shadow pass). The cones keep
  // nine sides, whose shading matches their cards where they switch (lod_pop); the trunk
  // keeps seven, being its own collider.
  auto trunk = openTrunk(kTrunkRadius, kTrunkHeight, 7), cone = kit::cone(1.6f, 4.6f, 9),
       cone2 = kit::cone(1.2f, 3.2f, 9), ball = Mesh::sphere(kCrownRadius, 8, 5), stone = Mesh::sphere(1, 9, 6);
  auto trunks = std::make_shared<Mesh>(), pines = std::make_shared<Mesh>(), leaves = std::make_shared<Mesh>(),
       rocks = std::make_shared<Mesh>();
  // Far away each part of a tree is a card of its outline that turns to the camera (a few
  // triangles instead of a hundred). A crown's is a hexagon of the area of the round one's
  // octagon: from 130 m a crown is 12 to 21 pixels across, where its corners stand a
  // pixel at most off the circle, and it takes four triangles instead of six.
  const std::vector<platform::Vec2> trunkOutline{
      {-kTrunkRadius, 0}, {kTrunkRadius, 0}, {kTrunkRadius, kTrunkHeight}, {-kTrunkRadius, kTrunkHeight}},
      coneOutline{{-1.6f, 2.0f}, {1.6f, 2.0f}, {0, 6.6f}}, cone2Outline{{-1.2f, 4.6f}, {1.2f, 4.6f}, {0, 7.8f}},
      ballOutline = outline(kCrownRadius * sameArea(8, 6), 6);
  auto farTrunks = std::make_shared<Mesh>(), farPines = std::make_shared<Mesh>(), farLeaves = std::make_shared<Mesh>();
  // The near trees' shadow, from coarse stand-ins (a shadow texel is 7 cm, the facets of a
  // crown far larger): square trunks, six-sided cones, 6 x 4 crowns as wide as the near
  // meshes (a tree's shadow in 32 to 44 triangles instead of 50 to 78).
  auto treeShadows = std::make_shared<Mesh>();
  auto coarseTrunk = openTrunk(kTrunkRadius * asWideAs(7, 4), kTrunkHeight, 4),
       coarseCone = kit::cone(1.6f * asWideAs(9, 6), 4.6f, 6), coarseCone2 = kit::cone(1.2f * asWideAs(9, 6), 3.2f, 6);
  // A 6 x 4 ball's shadow is a hexagon from above and an octagon from the side, both smaller
  // than the 8 x 5 one's: 4 % larger, and as wide as it from above, it casts about as much.
  auto coarseBall = widened(Mesh::sphere(kCrownRadius * 1.04f, 6, 4), 0.97f);
  // From kCoarseTreesFrom the trees are drawn coarse: 5-sided trunks (three-sided ones, as
  // wide, popped where they switched: lod_pop level 21, switch pops p99 7.34 -> 7.99),
  // 6-sided cones, 6 x 4 crowns.
  auto viewTrunk = openTrunk(kTrunkRadius, kTrunkHeight, 5), viewCone = kit::cone(1.6f, 4.6f, 6),
       viewCone2 = kit::cone(1.2f, 3.2f, 6), viewBall = Mesh::sphere(kCrownRadius, 6, 4);
  auto coarseTrunks = std::make_shared<Mesh>(), coarsePines = std::make_shared<Mesh>(),
       coarseLeaves = std::make_shared<Mesh>();
  for (const Tree& t : trees_) {
    const Vec3 foot{t.at.x, t.at.y - kSink, t.at.z};
    const Mat4 m = Mat4::trs(foot, Quat::angleAxis(t.yaw, Vec3::up()), Vec3{t.scale, t.scale, t.scale});
    trunks->append(*trunk, m * Mat4::trs({0, kTrunkHeight / 2, 0}, {}, Vec3::one()), shade(palette.bark, t.tint));
    treeShadows->append(*coarseTrunk, m * Mat4::trs({0, kTrunkHeight / 2, 0}, {}, Vec3::one()));
    coarseTrunks->append(*viewTrunk, m * Mat4::trs({0, kTrunkHeight / 2, 0}, {}, Vec3::one()),
                         shade(palette.bark, t.tint));
    addCard(*farTrunks, trunkOutline, {0, kTrunkHeight / 2}, 0.4f, 0.6f, foot, {t.scale, t.scale},
            shade(palette.bark, t.tint));
    if (t.kind == TreeKind::Pine) {
      const platform::Color needles = shade(palette.pine, t.tint);
      pines->append(*cone, m * Mat4::trs({0, 4.3f, 0}, {}, Vec3::one()), needles);
      pines->append(*cone2, m * Mat4::trs({0, 6.2f, 0}, {}, Vec3::one()), needles);
      treeShadows->append(*coarseCone, m * Mat4::trs({0, 4.3f, 0}, {}, Vec3::one()));
      treeShadows->append(*coarseCone2, m * Mat4::trs({0, 6.2f, 0}, {}, Vec3::one()));
      coarsePines->append(*viewCone, m * Mat4::trs({0, 4.3f, 0}, {}, Vec3::one()), needles);
      coarsePines->append(*viewCone2, m * Mat4::trs({0, 6.2f, 0}, {}, Vec3::one()), needles);
      addCard(*farPines, coneOutline, {0, 2.0f}, 0.35f, 0.5f, foot, {t.scale, t.scale}, needles);
      addCard(*farPines, cone2Outline, {0, 4.6f}, 0.35f, 0.5f, foot, {t.scale, t.scale}, needles);
    } else {
      const Mat4 crown = m * Mat4::trs({0, 3.7f, 0}, {}, Vec3{1, 0.9f, 1});
      leaves->append(*ball, crown, shade(palette.leaves, t.tint));
      treeShadows->append(*coarseBall, crown);
      coarseLeaves->append(*viewBall, crown, shade(palette.leaves, t.tint));
      // No upward tilt: a crown's lower half faces the ground and stays as dark as the
      // mesh's, so the switch to the mesh at cardsFrom does not lighten the forest.
      addCard(*farLeaves, ballOutline, {0, 0}, 0.0f, 0.6f, crown.transformPoint(Vec3{}), {t.scale, t.scale * 0.9f},
              shade(palette.leaves, t.tint));
    }
  }
  auto stonesOf = [&](const std::vector<Rock>& from) {
    std::vector<Stone> out;
    for (const Rock& r : from)
      out.push_back({Mat4::trs({r.at.x, r.at.y - r.size.y * 0.35f, r.at.z}, Quat::angleAxis(r.yaw, Vec3::up()), r.size),
                     shade(palette.rock, r.tint)});
    return out;
  };
  const std::vector<Stone> rockStones = stonesOf(rocks_);
  // What collides is every rock whole.
  auto rockShapes = std::make_shared<Mesh>();
  pileStones(*rockShapes, *stone, rockStones, ground_);
  pileStones(*rocks, *stone, rockStones, ground_, 0, kStonesFarFrom);
  // Trunks and crowns share one material, the rocks another: static drawing merges what
  // shares a material, so a region of forest is one draw.
  auto wood = lit(platform::Color::white(), 0.03f), stoneLook = lit(platform::Color::white(), 0.06f);
  auto cards = lit(platform::Color::white(), 0.03f);
  cards->setShader(platform::shaders::Card);
  auto plant = [&](const char* name, std::shared_ptr<Mesh> mesh, const std::shared_ptr<platform::Material>& material,
                   bool collides, std::shared_ptr<Mesh> far = nullptr, float farDistance = 0,
                   std::shared_ptr<platform::Material> farMaterial = nullptr,
                   const Mesh* shape = nullptr) -> platform::Node& {
    platform::Node& n = scene.createRoot(name);
    auto& r = addMesh(n, mesh, material, true);
    r.farMesh = std::move(far);
    r.farDistance = farDistance;
    r.farMaterial = std::move(farMaterial);
    if (!shape) shape = mesh.get();
    if (collides && !shape->indices.empty()) {
      auto& c = n.addComponent<platform::MeshCollider>();
      c.vertices = shape->positions;
      c.indices = shape->indices;
    }
    return n;
  };
  // What casts in the stead of `parts`, at one level as far as the shadow map reaches: no
  // shadow comes or goes where the parts turn coarse. A material of its own, so that drawing
  // statistics tell it apart.
  auto castFor = [&](const char* name, std::shared_ptr<Mesh> coarse,
                     std::initializer_list<platform::MeshRenderer*> parts) {
    for (platform::MeshRenderer* p : parts) p->castShadows = false;
    addMesh(scene.createRoot(name), std::move(coarse), lit(platform::Color::white(), 0), true).shadowsOnly = true;
  };
  auto renderer = [](platform::Node& n) { return n.getComponent<platform::MeshRenderer>(); };
  // Near the full trees, then coarse ones, from cardsFrom their cards.
  auto tree = [&](const char* name, std::shared_ptr<Mesh> mesh, bool collides, std::shared_ptr<Mesh> coarse,
                  std::shared_ptr<Mesh> card) {
    auto* r = renderer(plant(name, std::move(mesh), wood, collides, std::move(coarse), kCoarseTreesFrom));
    r->farthestMesh = std::move(card);
    r->farthestDistance = std::clamp(cardsFrom, kCardsNearest, kCardsFarthest);
    r->farthestMaterial = cards;
    return r;
  };
  castFor("TreeShadows", treeShadows,
          {tree("Trunks", trunks, true, coarseTrunks, farTrunks), tree("Pines", pines, false, coarsePines, farPines),
           tree("Leafy", leaves, false, coarseLeaves, farLeaves)});

  auto& stones = *plant("Rocks", rocks, stoneLook, true, nullptr, 0, nullptr, rockShapes.get())
                      .getComponent<platform::MeshRenderer>();
  farStones(stones, rockStones, ground_);
  // The rocks' shadow from 6 x 4 stones (36 triangles a rock instead of 90).
  auto rockShadows = std::make_shared<Mesh>();
  pileStones(*rockShadows, *widened(Mesh::sphere(1, 6, 4), asWideAs(9, 6)), rockStones, ground_, 0, 1e30f);
  castFor("RockShadows", rockShadows, {&stones});
  if (!garden_.empty()) {
    const std::vector<Stone> gardenStones = stonesOf(garden_);
    auto garden = std::make_shared<Mesh>(), gardenShapes = std::make_shared<Mesh>();
    pileStones(*gardenShapes, *stone, gardenStones, ground_);
    pileStones(*garden, *stone, gardenStones, ground_, 0, 1e30f);
    plant("TrackRocks", garden, stoneLook, true, nullptr, 0, nullptr, gardenShapes.get()).tag = "Terrain";
  }
}

}  // namespace scenes::kit
