// The rider's and the bicycle's shadows come from coarse shadow-only stand-ins that move with
// the parts: seen along the sun, the stand-ins cover what the detailed parts cover, riding,
// standing, and as the ragdoll after a crash, and the detailed parts cast nothing themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "field_fixture.h"
#include "platform/render/mesh_renderer.h"

namespace {

using platform::MeshRenderer;
using platform::Node;
using platform::Vec3;
using ridetest::Field;

using Cells = std::set<std::pair<int, int>>;

// The cells of a plane across `light` whose centres the renderers' triangles cover, as the
// shadow map's rasteriser samples its texels.
struct Silhouettes {
  Vec3 u, v;
  float cell;  // m
  Cells detailed, standIns;
  size_t detailedCasting = 0, standInsCasting = 0, standInCount = 0;

  Silhouettes(Vec3 light, float cellSize) : cell(cellSize) {
    light = light.normalized();
    u = cross(light, std::fabs(light.y) > 0.9f ? Vec3{1, 0, 0} : Vec3::up()).normalized();
    v = cross(light, u);
  }

  void cover(const MeshRenderer& r, Cells& into) const {
    const platform::Mat4 m = r.node().localToWorld();
    const platform::Mesh& mesh = *r.mesh;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
      float x[3], y[3];
      for (int c = 0; c < 3; ++c) {
        const Vec3 p = m.transformPoint(mesh.positions[mesh.indices[t + size_t(c)]]);
        x[c] = dot(p, u) / cell;
        y[c] = dot(p, v) / cell;
      }
      const float area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
      if (std::fabs(area) < 1e-9f) continue;
      const int x0 = int(std::floor(std::min({x[0], x[1], x[2]}))), x1 = int(std::ceil(std::max({x[0], x[1], x[2]})));
      const int y0 = int(std::floor(std::min({y[0], y[1], y[2]}))), y1 = int(std::ceil(std::max({y[0], y[1], y[2]})));
      for (int i = x0; i <= x1; ++i)
        for (int j = y0; j <= y1; ++j) {
          const float px = float(i) + 0.5f, py = float(j) + 0.5f;
          bool inside = true;
          for (int e = 0; e < 3 && inside; ++e) {
            const int f = (e + 1) % 3;
            const float side = (x[f] - x[e]) * (py - y[e]) - (px - x[e]) * (y[f] - y[e]);
            inside = side * area >= 0;
          }
          if (inside) into.insert({i, j});
        }
    }
  }

  // Every drawn renderer under `root`: what views draw, and the shadow-only stand-ins.
  void add(const Node& root) {
    for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>()) addRenderer(r);
  }
  // The renderers on `part`'s children (not further down: a bone's child bones have their own).
  void addPart(const Node& part) {
    for (const auto& c : part.children())
      for (MeshRenderer* r : c->getComponents<MeshRenderer>()) addRenderer(r);
  }
  void addRenderer(MeshRenderer* r) {
    if (!r->enabled() || !r->node().activeInHierarchy() || !r->mesh) return;
    if (r->shadowsOnly) {
      ++standInCount;
      standInsCasting += r->castShadows;
      cover(*r, standIns);
    } else {
      detailedCasting += r->castShadows;
      cover(*r, detailed);
    }
  }

  // How far apart the middles of the two silhouettes lie, m.
  float apart() const {
    auto middle = [](const Cells& c) {
      double x = 0, y = 0;
      for (const auto& [i, j] : c) x += i, y += j;
      return std::pair{x / double(std::max<size_t>(c.size(), 1)), y / double(std::max<size_t>(c.size(), 1))};
    };
    const auto [ax, ay] = middle(detailed);
    const auto [bx, by] = middle(standIns);
    return float(std::hypot(ax - bx, ay - by)) * cell;
  }
  // The stand-ins' silhouette area over the detailed one's.
  double areaRatio() const { return double(standIns.size()) / double(std::max<size_t>(detailed.size(), 1)); }

  // Shared cells over all cells of either.
  double overlap() const {
    size_t both = 0;
    for (const auto& c : standIns) both += detailed.count(c);
    const size_t either = detailed.size() + standIns.size() - both;
    return either ? double(both) / double(either) : 0;
  }
};

TEST(ShadowStandIns, CoverWhatTheDetailedPartsCoverRidingStandingAndAfterACrash) {
  struct Sun {
    const char* what;
    Vec3 light;  // the direction the light travels
  } suns[] = {{"overhead", {0.05f, -1, 0.02f}},
              {"high, from the right and ahead", {-0.5f, -0.8f, -0.3f}},
              {"low, from behind on the left", {0.6f, -0.35f, 0.7f}},
              {"low, from the side", {-1, -0.3f, 0.05f}}};
  struct Moment {
    const char* what;
    bool ragdoll;
    std::function<void(Field&)> reach;
  } moments[] = {
      {"at rest, a foot down", false, [](Field& f) { f.world.seconds(1); }},
      {"pedalling", false,
       [](Field& f) {
         f.hub->Vertical = 1;
         f.world.seconds(2.3);
         EXPECT_GT(f.bike->position().length(), 3) << "riding";
       }},
      {"the ragdoll tumbling", true,
       [](Field& f) {
         f.world.frames(5);
         f.crashAt(40);
         f.world.seconds(0.4);
       }},
      {"the ragdoll lying", true,
       [](Field& f) {
         f.world.frames(5);
         f.crashAt(40);
         f.world.seconds(4);
       }},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.what);
    Field f;
    m.reach(f);
    const Node* body = m.ragdoll ? f.dolls() : f.bike;
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(f.riderShown(), !m.ragdoll);
    // The nodes whose parts have a stand-in: bones, wheels, frame, crank, bar, fork.
    std::vector<const Node*> parts;
    std::function<void(const Node&)> find = [&](const Node& n) {
      if (!n.activeInHierarchy()) return;
      if (const Node* s = n.find("shadow"); s && s->parent() == &n) parts.push_back(&n);
      for (const auto& c : n.children()) find(*c);
    };
    find(*body);
    if (m.ragdoll) find(*f.bike);  // the bicycle lies on without its rider
    EXPECT_GE(parts.size(), size_t(m.ragdoll ? 16 + 6 : 22));
    for (const Sun& s : suns) {
      SCOPED_TRACE(s.what);
      // The whole body at half a shadow texel of quality 1 (finer than one of quality 2).
      Silhouettes whole(s.light, 0.035f);
      whole.add(*body);
      if (m.ragdoll) whole.add(*f.bike);
      // Only the stand-ins cast: a detailed part that casts again costs the shadow pass
      // thousands of triangles that draw nothing a texel shows.
      EXPECT_EQ(whole.detailedCasting, 0u);
      EXPECT_EQ(whole.standInsCasting, whole.standInCount);
      EXPECT_GT(whole.detailed.size(), 300u);
      EXPECT_GT(whole.overlap(), 0.8);
      // Part by part at 1 cm: each stand-in sits on its own part, as wide and as long.
      for (const Node* p : parts) {
        Silhouettes one(s.light, 0.01f);
        one.addPart(*p);
        // The wheels' spokes and the bar's stem and crowns have none, being under a texel.
        EXPECT_GT(one.overlap(), 0.55) << p->name;
        EXPECT_GT(one.areaRatio(), 0.65) << p->name;
        EXPECT_LT(one.areaRatio(), 1.5) << p->name;
        EXPECT_LT(one.apart(), 0.03f) << p->name;
      }
    }
  }
}

}  // namespace
