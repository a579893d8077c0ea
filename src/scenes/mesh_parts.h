#pragma once
// Shapes merged into one mesh per material and per moving node, in the coordinates of the
// node that draws them: how the bicycle and the rider are modelled (a few draws for many
// parts).

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace scenes {

struct Parts {
  using Vec3 = platform::Vec3;
  using Quat = platform::Quat;
  platform::Mesh mesh;
  Vec3 origin{};  // subtracted from every part: the drawing node's position in the model's space

  void add(const platform::Mesh& m, Vec3 at, Quat r = {}, Vec3 s = Vec3::one()) {
    mesh.append(m, platform::Mat4::trs(at - origin, r, s));
  }
  // Rings of each capsule end: the ends sit in joints and under gloves and shoes, where two
  // rings show the same round cap as more (a tube's triangles drawn twice a frame, with its
  // shadow, are more than a third of a level's).
  static constexpr int kEndRings = 2;
  // Which ends of a tube are rounded. An end whose ball lies inside another part (a tube that
  // ends in a wider one's end, or in its middle) is left open: its cap, three quarters of an
  // eight-sided tube's triangles with the other, is never seen.
  enum Ends : unsigned { kOpenEnds = 0, kRoundA = 1, kRoundB = 2, kRoundEnds = kRoundA | kRoundB };
  // A round tube from a to b (capsule ends hide the joints).
  void tube(Vec3 a, Vec3 b, float radius, int segments = 10, unsigned ends = kRoundEnds) {
    const Vec3 d = b - a;
    const float len = d.length();
    if (len < 1e-4f) return;
    auto m = platform::Mesh::capsule(radius, len + 2 * radius, segments, kEndRings);
    if (ends != kRoundEnds) {
      // The caps are what lies beyond the balls' centres, len / 2 either side of the middle.
      const float inner = len * 0.5f - 1e-5f;
      std::vector<uint32_t> kept;
      for (size_t t = 0; t + 2 < m->indices.size(); t += 3) {
        float lo = m->positions[m->indices[t]].y, hi = lo;
        for (size_t k = 1; k < 3; ++k) {
          lo = std::min(lo, m->positions[m->indices[t + k]].y);
          hi = std::max(hi, m->positions[m->indices[t + k]].y);
        }
        if ((!(ends & kRoundA) && hi <= -inner) || (!(ends & kRoundB) && lo >= inner)) continue;
        kept.insert(kept.end(), m->indices.begin() + long(t), m->indices.begin() + long(t) + 3);
      }
      m->indices = std::move(kept);
    }
    add(*m, (a + b) * 0.5f, Quat::fromToRotation(Vec3::up(), d));
  }
  // A limb: like a tube, with the cross-section scaled (x, z) for flat shapes.
  void limb(Vec3 a, Vec3 b, float radius, Vec3 scale, int segments = 12) {
    const Vec3 d = b - a;
    const float len = d.length();
    if (len < 1e-4f) return;
    add(*platform::Mesh::capsule(radius, len + 2 * radius, segments, kEndRings), (a + b) * 0.5f,
        Quat::fromToRotation(Vec3::up(), d), {scale.x, 1, scale.z});
  }
  // A disc about the x axis (wheel axles, the chainring).
  void discX(Vec3 at, float radius, float thickness, int segments = 24) {
    add(*platform::Mesh::cylinder(radius, thickness, segments), at, Quat::angleAxis(90, Vec3{0, 0, 1}));
  }
  // Draws what was added on a new child of `parent` and starts an empty mesh.
  platform::Node* attach(platform::Node& parent, const char* name, std::shared_ptr<platform::Material> material) {
    if (mesh.indices.empty()) return nullptr;
    platform::Node& n = parent.addChild(name);
    n.layer = parent.layer;
    n.addComponent<platform::MeshRenderer>(std::make_shared<platform::Mesh>(std::move(mesh)), std::move(material));
    mesh = platform::Mesh{};
    return &n;
  }

  // ---- shadow stand-ins ----
  // A shadow texel is 4.4 to 7 cm wide: a rider's fingers, a wheel's spokes and the rounding
  // of a tube are below it, yet each of their triangles costs the shadow pass as much as a
  // large one. So a moving body casts its shadow from a few flat faces per part instead.

  // How far a polygon's corners stand out from a circle of the same mean width (perimeter
  // over pi), so that a prism's shadow is as wide as the round part's.
  static float roundWidth(int sides) {
    const float n = float(std::max(sides, 3));
    return platform::kPi / (n * std::sin(platform::kPi / n));
  }
  // A closed prism of `sides` faces along a..b (ends as fans, 4 * sides - 4 triangles),
  // reaching `reach` m past each end (a capsule's rounded end casts about as far as 0.8 of
  // its radius), the cross-section scaled (x, z) like limb's. Flat faces, as nothing but
  // the shadow pass draws it.
  void prism(Vec3 a, Vec3 b, float radius, int sides, Vec3 scale = Vec3::one(), float reach = -1) {
    const Vec3 d = b - a;
    const float len = d.length();
    if (len < 1e-4f) return;
    if (reach < 0) reach = 0.55f * radius;
    sides = std::max(sides, 3);
    const float r = radius * roundWidth(sides), h = len * 0.5f + reach;
    platform::Mesh m;
    for (float y : {-h, h})
      for (int i = 0; i < sides; ++i) {
        // A square's faces lie along x and z, as a box's would.
        const float t = 2 * platform::kPi * (float(i) + (sides == 4 ? 0.5f : 0.0f)) / float(sides);
        m.positions.push_back({r * std::cos(t), y, r * std::sin(t)});
        m.normals.push_back(Vec3{std::cos(t), 0, std::sin(t)});
      }
    const auto u = uint32_t(sides);
    for (uint32_t i = 0; i < u; ++i) {
      const uint32_t j = (i + 1) % u;
      outward(m, i, j, u + j, {});
      outward(m, i, u + j, u + i, {});
    }
    for (uint32_t i = 1; i + 1 < u; ++i) {
      outward(m, 0, i + 1, i, Vec3{0, -1, 0});
      outward(m, u, u + i, u + i + 1, Vec3::up());
    }
    add(m, (a + b) * 0.5f, Quat::fromToRotation(Vec3::up(), d), {scale.x, 1, scale.z});
  }
  // Draws what was added as the only shadow of `parent`'s parts: the renderers on its
  // children attached so far stop casting, and a new child "shadow" casts and is drawn
  // nowhere else (MeshRenderer::shadowsOnly). Moving with `parent`, it follows the pose.
  platform::Node* attachShadow(platform::Node& parent, std::shared_ptr<platform::Material> material) {
    for (const auto& c : parent.children())
      for (platform::MeshRenderer* r : c->getComponents<platform::MeshRenderer>()) r->castShadows = false;
    platform::Node* n = attach(parent, "shadow", std::move(material));
    if (n) n->getComponent<platform::MeshRenderer>()->shadowsOnly = true;
    return n;
  }

 private:
  // Triangle a, b, c of m wound as a front face seen from outside: its normal away from the
  // middle of the prism, or along `out` where given (an end).
  static void outward(platform::Mesh& m, uint32_t a, uint32_t b, uint32_t c, Vec3 out) {
    const Vec3 pa = m.positions[a], pb = m.positions[b], pc = m.positions[c];
    if (out.lengthSquared() == 0) out = Vec3{pa.x + pb.x + pc.x, 0, pa.z + pb.z + pc.z};
    // Front faces wind counter-clockwise seen from the side the normal points to; in these
    // left-handed coordinates that is a cross product against the normal.
    if (dot(cross(pb - pa, pc - pa), out) > 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
  }
};

}  // namespace scenes
