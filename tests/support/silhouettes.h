#pragma once
// Shadows as the shadow map's rasteriser sees them: the cells of a plane across the light
// whose centres the triangles of mesh renderers cover, apart for the renderers views draw and
// for the shadow-only stand-ins, and how alike the two silhouettes are.

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/render/mesh_renderer.h"

namespace testsupport {

using Cells = std::set<std::pair<int, int>>;

// The cells of a plane across `light` whose centres the renderers' triangles cover, as the
// shadow map's rasteriser samples its texels.
struct Silhouettes {
  platform::Vec3 u, v;
  float cell;  // m
  Cells detailed, standIns;
  size_t detailedCasting = 0, standInsCasting = 0, standInCount = 0;

  Silhouettes(platform::Vec3 light, float cellSize) : cell(cellSize) {
    light = light.normalized();
    u = cross(light, std::fabs(light.y) > 0.9f ? platform::Vec3{1, 0, 0} : platform::Vec3::up()).normalized();
    v = cross(light, u);
  }

  void cover(const platform::MeshRenderer& r, Cells& into) const {
    const platform::Mat4 m = r.node().localToWorld();
    const platform::Mesh& mesh = *r.mesh;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
      float x[3], y[3];
      for (int c = 0; c < 3; ++c) {
        const platform::Vec3 p = m.transformPoint(mesh.positions[mesh.indices[t + size_t(c)]]);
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
  void add(const platform::Node& root) {
    for (platform::MeshRenderer* r : root.getComponentsInChildren<platform::MeshRenderer>()) addRenderer(r);
  }
  // The renderers on `part`'s children (not further down: a bone's child bones have their own).
  void addPart(const platform::Node& part) {
    for (const auto& c : part.children())
      for (platform::MeshRenderer* r : c->getComponents<platform::MeshRenderer>()) addRenderer(r);
  }
  void addRenderer(platform::MeshRenderer* r) {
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

}  // namespace testsupport
