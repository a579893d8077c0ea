#include "scenes/kit/obstacles.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "scenes/kit/look.h"
#include "scenes/kit/noise.h"
#include "scenes/kit/scatter.h"
#include "scenes/kit/track.h"

namespace scenes::kit {

using platform::Color;
using platform::Mat4;
using platform::Mesh;
using platform::Quat;
using platform::Vec3;

namespace {

const Color kTimber{0.45f, 0.32f, 0.20f};
constexpr float kLift = 0.04f;  // m, as the dirt: a ramp starts flush with it

// Adds quad a-b-c-d facing `outward`, in the winding the renderer takes for the front.
void quad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward, Color colour) {
  const uint32_t i = uint32_t(m.positions.size());
  m.positions.insert(m.positions.end(), {a, b, c, d});
  m.colors.insert(m.colors.end(), 4, colour);
  m.uvs.insert(m.uvs.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  // Front faces wind so that (b - a) x (c - a) points into the surface (left-handed).
  if (dot(cross(b - a, c - a), outward) > 0)
    m.indices.insert(m.indices.end(), {i, i + 2, i + 1, i, i + 3, i + 2});
  else
    m.indices.insert(m.indices.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
}

// The faces of a beam, in its own frame: x across, y up, z along its length.
enum Faces : unsigned {
  kAcross = 1,  // the two faces square to x
  kUpDown = 2,  // top and bottom
  kTop = 4,     // the top alone
  kEnds = 8,    // the two square to z
  kWhole = kAcross | kUpDown | kEnds,
};

// The `faces` of a box of `size` m centred on `at`, its length (z) along `along`.
void beam(Mesh& m, Vec3 at, Vec3 along, Vec3 size, Color colour, unsigned faces = kWhole) {
  const Quat turn = Quat::lookRotation(along.lengthSquared() > 0 ? along : Vec3::forward());
  const Vec3 axis[3] = {turn * Vec3{size.x * 0.5f, 0, 0}, turn * Vec3{0, size.y * 0.5f, 0},
                        turn * Vec3{0, 0, size.z * 0.5f}};
  auto face = [&](int n, float sign) {
    const Vec3 c = at + axis[n] * sign, u = axis[(n + 1) % 3], v = axis[(n + 2) % 3];
    quad(m, c - u - v, c + u - v, c + u + v, c - u + v, axis[n] * sign, colour);
  };
  for (float sign : {1.0f, -1.0f}) {
    if (faces & kAcross) face(0, sign);
    if (faces & kUpDown || (faces & kTop && sign > 0)) face(1, sign);
    if (faces & kEnds) face(2, sign);
  }
}

// Distance from p to the segment a..b.
float distanceToSegment(Vec3 p, Vec3 a, Vec3 b) {
  const Vec3 ab = b - a;
  const float t = std::clamp(dot(p - a, ab) / std::max(dot(ab, ab), 1e-12f), 0.0f, 1.0f);
  return distance(p, a + ab * t);
}

// A static mesh with a triangle collider of `shape` (the mesh itself when null), tagged as
// ground when `ground`.
platform::Node& solid(platform::Scene& scene, platform::Node* parent, const std::string& name,
                      std::shared_ptr<Mesh> mesh, float gloss, bool ground, const Mesh* shape = nullptr) {
  platform::Node& n = parent ? parent->addChild(name) : scene.createRoot(name);
  if (ground) n.tag = "Terrain";
  mesh->recalculateNormals();
  addMesh(n, mesh, lit(Color::white(), gloss), true);
  if (!shape) shape = mesh.get();
  if (!shape->indices.empty()) {
    auto& c = n.addComponent<platform::MeshCollider>();
    c.vertices = shape->positions;
    c.indices = shape->indices;
  }
  return n;
}

// From this many metres a fence is drawn as its stand-in: a post 0.1 m wide is under two
// pixels there, and the faces the stand-in leaves out (the tops of posts and rails, the
// rails' undersides) under half a pixel.
constexpr float kRailsFarFrom = 45;
// From this many metres only the rails are drawn, across as many as four bays where they run
// straight enough: a post is 0.4 pixels wide there and a rail 0.4 tall, but the rails are
// four fifths of what a fence covers (most of a level's fences in view are this far).
constexpr float kRailsFarthestFrom = 150;

// Posts and rails: what collides (whole boxes, as a rider meets them), what is drawn near
// (without the posts' feet, buried 0.1 m, and with rails that end inside the posts, without
// their end faces), the stand-in drawn far (the posts' four sides, the rails' two, a rail
// across two bays where it runs straight enough) and the one drawn farthest (rails only).
struct RailMeshes {
  Mesh shape, look, far, farthest;
  void post(Vec3 at, Vec3 along, Vec3 size, Color colour) {
    beam(shape, at, along, size, colour);
    beam(look, at, along, size, colour, kAcross | kTop | kEnds);
    beam(far, at, along, size, colour, kAcross | kEnds);
  }
  // A rail from post centre a to post centre b, `size` its cross-section (x, y) m.
  void rail(Vec3 a, Vec3 b, Vec3 size, Color colour) {
    const Vec3 mid = (a + b) * 0.5f;
    beam(shape, mid, b - a, {size.x, size.y, distance(a, b) + 0.1f}, colour);
    beam(look, mid, b - a, {size.x, size.y, distance(a, b)}, colour, kAcross | kUpDown);
  }
  void farRail(Mesh& into, Vec3 a, Vec3 b, Vec3 size, Color colour) {
    beam(into, (a + b) * 0.5f, b - a, {size.x, size.y, distance(a, b)}, colour, kAcross);
  }
  // Draws `look` on `name` with `far` as its stand-in, `shape` its collider.
  platform::Node& build(platform::Scene& scene, platform::Node* parent, const std::string& name) {
    platform::Node& n = solid(scene, parent, name, std::make_shared<Mesh>(std::move(look)), 0.04f, false, &shape);
    auto* r = n.getComponent<platform::MeshRenderer>();
    if (r && !far.indices.empty()) {
      far.recalculateNormals();
      r->farMesh = std::make_shared<Mesh>(std::move(far));
      r->farDistance = kRailsFarFrom;
      if (!farthest.indices.empty()) {
        farthest.recalculateNormals();
        r->farthestMesh = std::make_shared<Mesh>(std::move(farthest));
        r->farthestDistance = kRailsFarthestFrom;
      }
    }
    return n;
  }
};

// Posts every `spacing` m and two rails `lateral` m beside the line over [from, to], standing
// on `ground` or, without it, on the track's surface carried sideways.
void rails(RailMeshes& m, const Track& track, float from, float to, float lateral, float spacing,
           const platform::Heightfield* ground) {
  // m: a far rail across two bays passes the post between within this of its centre (under
  // a pixel from kRailsFarFrom on; the rail, 0.06 m thick, still meets the 0.1 m post), a
  // farthest one across up to four the posts between within the second (0.6 pixel from
  // kRailsFarthestFrom on).
  constexpr float kStraight = 0.06f, kStraightFarthest = 0.15f;
  const int posts = std::max(2, int(std::ceil((to - from) / spacing)) + 1);
  const Vec3 section{0.06f, 0.09f, 0};
  std::vector<Vec3> feet;
  for (int i = 0; i < posts; ++i) {
    const float d = from + (to - from) * float(i) / float(posts - 1);
    const Place p = track.place(d, lateral);
    const Vec3 foot{p.at.x, ground ? ground->heightAt(p.at.x, p.at.z) : p.at.y + kLift, p.at.z};
    m.post(foot + Vec3{0, 0.5f, 0}, p.tangent, {0.1f, 1.2f, 0.1f}, shade(kTimber, 0.9f));
    if (i > 0)
      for (float h : {0.45f, 0.95f}) m.rail(feet.back() + Vec3{0, h, 0}, foot + Vec3{0, h, 0}, section, kTimber);
    feet.push_back(foot);
  }
  // Rails from each foot to the farthest of the next `most` whose posts between lie within
  // `straight` m of the line joining them.
  auto railsAcross = [&](Mesh& into, size_t most, float straight) {
    for (size_t i = 0; i + 1 < feet.size();) {
      size_t j = i + 1;
      for (size_t k = i + 2; k < feet.size() && k <= i + most; ++k) {
        bool fits = true;
        for (size_t p = i + 1; p < k && fits; ++p) fits = distanceToSegment(feet[p], feet[i], feet[k]) < straight;
        if (!fits) break;
        j = k;
      }
      for (float h : {0.45f, 0.95f})
        m.farRail(into, feet[i] + Vec3{0, h, 0}, feet[j] + Vec3{0, h, 0}, section, kTimber);
      i = j;
    }
  };
  railsAcross(m.far, 2, kStraight);
  railsAcross(m.farthest, 4, kStraightFarthest);
}

}  // namespace

platform::Node& kicker(platform::Scene& scene, const Track& track, const std::string& name, float distance,
                       float length, float height, const Palette& palette) {
  auto mesh = std::make_shared<Mesh>();
  length = std::max(length, 0.5f);
  height = std::max(height, 0.05f);
  constexpr float kRow = 0.25f;  // m between rows of the ramp
  const int rows = std::max(2, int(std::ceil(length / kRow)) + 1);
  auto lift = [&](float u) { return kLift + height * u * u; };
  for (int r = 0; r + 1 < rows; ++r) {
    const float u0 = float(r) / float(rows - 1), u1 = float(r + 1) / float(rows - 1);
    const float d0 = distance + u0 * length, d1 = distance + u1 * length;
    const float h0 = track.at(d0).width * 0.5f, h1 = track.at(d1).width * 0.5f;
    const Vec3 up{0, 1, 0};
    const Vec3 l0 = track.place(d0, -h0).at + up * lift(u0), r0 = track.place(d0, h0).at + up * lift(u0);
    const Vec3 l1 = track.place(d1, -h1).at + up * lift(u1), r1 = track.place(d1, h1).at + up * lift(u1);
    const Color top = shade(palette.dirt, r % 2 ? 0.97f : 1.03f);
    quad(*mesh, l0, r0, r1, l1, up, top);
    // The sides go a little into the ground so no gap shows on a slope.
    const Vec3 sink{0, kLift + 0.3f, 0};
    const Vec3 right = track.at(d0).right;
    quad(*mesh, r0, r1, r1 - Vec3{0, lift(u1), 0} - sink, r0 - Vec3{0, lift(u0), 0} - sink, right, palette.dirtEdge);
    quad(*mesh, l1, l0, l0 - Vec3{0, lift(u0), 0} - sink, l1 - Vec3{0, lift(u1), 0} - sink, right * -1.0f,
         palette.dirtEdge);
  }
  // The drop behind the lip.
  const float dEnd = distance + length, hEnd = track.at(dEnd).width * 0.5f;
  const Vec3 up{0, lift(1), 0}, sink{0, 0.3f, 0};
  const Vec3 l = track.place(dEnd, -hEnd).at, r = track.place(dEnd, hEnd).at;
  quad(*mesh, l + up, r + up, r - sink, l - sink, track.at(dEnd).tangent, shade(palette.dirtEdge, 0.85f));
  return solid(scene, nullptr, name, mesh, palette.surfaceGloss, true);
}

platform::Node& fence(platform::Scene& scene, const Track& track, const std::string& name, float from, float to,
                      float lateral, const platform::Heightfield* ground, float spacing, Scatter* scatter) {
  RailMeshes m;
  rails(m, track, from, to, lateral, std::max(spacing, 0.5f), ground);
  if (scatter)
    for (float d = from; d <= to; d += 2) scatter->keepClear(track.place(d, lateral).at, 1.2f);
  return m.build(scene, nullptr, name);
}

platform::Node& bridge(platform::Scene& scene, const Track& track, const std::string& name, float from, float to,
                       const platform::Heightfield* ground, Scatter* scatter) {
  auto deck = std::make_shared<Mesh>();
  constexpr float kPlank = 0.5f, kThick = 0.25f, kOver = 0.3f;  // m: plank width, deck depth, width beyond the dirt
  const int rows = std::max(2, int(std::ceil((to - from) / kPlank)) + 1);
  const Vec3 up{0, 1, 0}, depth{0, kThick, 0};
  for (int r = 0; r + 1 < rows; ++r) {
    const float d0 = from + (to - from) * float(r) / float(rows - 1),
                d1 = from + (to - from) * float(r + 1) / float(rows - 1);
    const float h0 = track.at(d0).width * 0.5f + kOver, h1 = track.at(d1).width * 0.5f + kOver;
    const Vec3 lift{0, kLift, 0};
    const Vec3 l0 = track.place(d0, -h0).at + lift, r0 = track.place(d0, h0).at + lift;
    const Vec3 l1 = track.place(d1, -h1).at + lift, r1 = track.place(d1, h1).at + lift;
    // Planks across the deck, each a shade of its own.
    const Color plank = shade(kTimber, 0.88f + 0.2f * hash01(5, r));
    const Vec3 right = track.at(d0).right;
    quad(*deck, l0, r0, r1, l1, up, plank);
    quad(*deck, l0 - depth, l1 - depth, r1 - depth, r0 - depth, up * -1.0f, shade(kTimber, 0.6f));
    quad(*deck, r0, r1, r1 - depth, r0 - depth, right, shade(kTimber, 0.75f));
    quad(*deck, l1, l0, l0 - depth, l1 - depth, right * -1.0f, shade(kTimber, 0.75f));
  }
  platform::Node& b = solid(scene, nullptr, name, deck, 0.05f, true);

  RailMeshes guard;
  const float halfFrom = track.at(from).width * 0.5f + kOver;
  for (float side : {-1.0f, 1.0f}) rails(guard, track, from, to, side * (halfFrom - 0.05f), 2, nullptr);
  if (ground)
    for (float d = from; d <= to + 1e-3f; d += 6)
      for (float side : {-1.0f, 1.0f}) {
        const Place p = track.place(d, side * (track.at(d).width * 0.5f + kOver - 0.15f));
        const float top = p.at.y - kThick, foot = ground->heightAt(p.at.x, p.at.z) - 0.3f;
        if (top - foot <= 0.1f) continue;
        // A pillar's foot is in the ground and its head under the deck: only its sides show.
        const Vec3 at{p.at.x, (top + foot) * 0.5f, p.at.z}, size{0.25f, top - foot, 0.25f};
        const Color colour = shade(kTimber, 0.7f);
        beam(guard.shape, at, p.tangent, size, colour);
        beam(guard.look, at, p.tangent, size, colour, kAcross | kEnds);
        beam(guard.far, at, p.tangent, size, colour, kAcross | kEnds);
        beam(guard.farthest, at, p.tangent, size, colour, kAcross | kEnds);  // a pixel wide there
      }
  guard.build(scene, &b, "railings");
  if (scatter)
    for (float d = from; d <= to; d += 2) scatter->keepClear(track.place(d, 0).at, track.at(d).width * 0.5f + 2);
  return b;
}

}  // namespace scenes::kit
