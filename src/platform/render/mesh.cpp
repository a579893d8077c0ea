/*
 * Builds and edits triangle meshes. The generators add vertices through a local Builder, then
 * triangles, which it winds to suit the normals of their corners; the vertices must therefore come
 * first. Round shapes sweep a profile around y with lathe() and close flat ends with disc().
 * append(), setColor() and recalculateNormals() change an existing mesh and raise its version,
 * which bounds() checks before it reuses its cached box.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

// The cached box is reused while version and position count both match, so moving a vertex without
// raising the version yields the old box. Version 0 is computed afresh each time, as it marks a
// cache never filled.
Bounds Mesh::bounds() const {
  if (boundsVersion_ == version && boundsCount_ == positions.size() && version != 0) return boundsCache_;
  Bounds b;
  if (!positions.empty()) {
    b.min = b.max = positions[0];
    for (const Vec3& p : positions) b.encapsulate(p);
  }
  boundsCache_ = b;
  boundsVersion_ = version;
  boundsCount_ = positions.size();
  return b;
}

void Mesh::append(const Mesh& o, const Mat4& m, Color tint) {
  // Shifts the other mesh's indices: with 100 vertices already here, its index 2 becomes 102. It
  // must not be this same mesh, whose size would grow under the loop.
  uint32_t base = uint32_t(positions.size());
  // Normals go through the inverse transpose so that non-uniform scale keeps them
  // perpendicular to the surface.
  Mat4 inv = m.inverse();
  auto normalOf = [&](Vec3 n) {
    Vec3 r{inv.at(0, 0) * n.x + inv.at(1, 0) * n.y + inv.at(2, 0) * n.z,
           inv.at(0, 1) * n.x + inv.at(1, 1) * n.y + inv.at(2, 1) * n.z,
           inv.at(0, 2) * n.x + inv.at(1, 2) * n.y + inv.at(2, 2) * n.z};
    return r.normalized();
  };
  // Once either mesh has texture coordinates or colours, the vertices already here are padded
  // first, so that entry i of each list still belongs to position i.
  bool fillUv = !uvs.empty() || !o.uvs.empty();
  bool fillColor = !colors.empty() || !o.colors.empty() || !(tint == Color::white());
  if (fillUv && uvs.size() < positions.size()) uvs.resize(positions.size());
  if (fillColor && colors.size() < positions.size()) colors.resize(positions.size(), Color::white());
  for (size_t i = 0; i < o.positions.size(); ++i) {
    positions.push_back(m.transformPoint(o.positions[i]));
    normals.push_back(i < o.normals.size() ? normalOf(o.normals[i]) : Vec3::up());
    if (fillUv) uvs.push_back(i < o.uvs.size() ? o.uvs[i] : Vec2{});
    if (fillColor) {
      Color c = i < o.colors.size() ? o.colors[i] : Color::white();
      colors.push_back({c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a});
    }
  }
  // A mirroring transform turns the winding over; keep front faces in front.
  Vec3 c0{m.at(0, 0), m.at(1, 0), m.at(2, 0)}, c1{m.at(0, 1), m.at(1, 1), m.at(2, 1)},
      c2{m.at(0, 2), m.at(1, 2), m.at(2, 2)};
  // The triple product of the columns is the determinant: a scale of (-1, 1, 1) gives -1, and each
  // triangle then swaps two corners.
  bool mirrored = dot(cross(c0, c1), c2) < 0;
  for (size_t i = 0; i + 2 < o.indices.size(); i += 3) {
    uint32_t a = base + o.indices[i], b = base + o.indices[i + 1], c = base + o.indices[i + 2];
    if (mirrored) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
  }
  ++version;
}

void Mesh::setColor(Color c) {
  colors.assign(positions.size(), c);
  ++version;
}

// Cross products are added unnormalised, so larger triangles weigh more at a shared vertex.
// Vertices at the same place with separate indices are not merged, and the edge between them stays
// sharp.
void Mesh::recalculateNormals() {
  normals.assign(positions.size(), Vec3{});
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    Vec3 a = positions[indices[i]], b = positions[indices[i + 1]], c = positions[indices[i + 2]];
    // Front faces wind counter-clockwise as seen on screen; in left-handed coordinates
    // that makes (b-a)x(c-a) point into the surface, hence the minus.
    Vec3 n = -cross(b - a, c - a);
    for (int k = 0; k < 3; ++k) normals[indices[i + k]] += n;
  }
  for (Vec3& n : normals) {
    n = n.normalized();
    if (n.lengthSquared() < 0.5f) n = Vec3::up();
  }
  ++version;
}

namespace {

// Builds meshes while keeping every triangle's winding consistent with its normals:
// counter-clockwise on screen when seen from the side the normals point to.
struct Builder {
  std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
  uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
    mesh->positions.push_back(p);
    mesh->normals.push_back(n.normalized());
    mesh->uvs.push_back(uv);
    return uint32_t(mesh->positions.size() - 1);
  }
  // Corners may come in either order. For (0, 0, 0), (1, 0, 0), (0, 0, 1) with normals up, the
  // cross product is (0, -1, 0), against the normals, so the order stays; with b and c exchanged
  // it points up and they are swapped back.
  void triangle(uint32_t a, uint32_t b, uint32_t c) {
    const auto& P = mesh->positions;
    const auto& N = mesh->normals;
    Vec3 face = cross(P[b] - P[a], P[c] - P[a]);
    Vec3 n = N[a] + N[b] + N[c];
    if (dot(face, n) > 0) std::swap(b, c);
    mesh->indices.insert(mesh->indices.end(), {a, b, c});
  }
  // The corners must follow one another around the outline, since the split runs from a to c.
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }
};

// A surface of revolution around y: `profile` gives (radius, y, normal radial part,
// normal y part) per ring, from bottom to top.
struct Ring {
  float r, y, nr, ny;
};
// Needs at least two rings, as v divides by their number less one. Each ring has segments + 1
// vertices: the last repeats the first one's place with u = 1 instead of 0, so the texture does
// not run backwards over the last segment.
void lathe(Builder& b, const std::vector<Ring>& rings, int segments) {
  std::vector<uint32_t> prev;
  for (size_t k = 0; k < rings.size(); ++k) {
    std::vector<uint32_t> cur;
    for (int s = 0; s <= segments; ++s) {
      float a = 2 * kPi * float(s) / float(segments);
      float ca = std::cos(a), sa = std::sin(a);
      const Ring& R = rings[k];
      cur.push_back(b.vertex({R.r * ca, R.y, R.r * sa}, {R.nr * ca, R.ny, R.nr * sa},
                             {float(s) / float(segments), float(k) / float(rings.size() - 1)}));
    }
    if (!prev.empty())
      for (int s = 0; s < segments; ++s) {
        // Skip the degenerate triangles at a pole.
        bool bottomPole = rings[k - 1].r < 1e-6f, topPole = rings[k].r < 1e-6f;
        if (!bottomPole) b.triangle(prev[s], prev[s + 1], cur[s + 1]);
        if (!topPole) b.triangle(prev[s], cur[s + 1], cur[s]);
        if (bottomPole && topPole) continue;
      }
    prev = std::move(cur);
  }
}

void disc(Builder& b, float radius, float y, float ny, int segments) {
  uint32_t c = b.vertex({0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
  std::vector<uint32_t> rim;
  for (int s = 0; s <= segments; ++s) {
    float a = 2 * kPi * float(s) / float(segments);
    rim.push_back(b.vertex({radius * std::cos(a), y, radius * std::sin(a)}, {0, ny, 0},
                           {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}));
  }
  for (int s = 0; s < segments; ++s) b.triangle(c, rim[s], rim[s + 1]);
}

}  // namespace

std::shared_ptr<Mesh> Mesh::box(Vec3 size) {
  Builder b;
  Vec3 h = size * 0.5f;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    // Two axes spanning the face.
    Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 v = cross(n, u);
    // The sum is a corner of a cube from -1 to 1, which h stretches: for size (2, 4, 6) and the +x
    // face, corner(-1, -1) is (1, -2, -3). Each face has its own four vertices, which keeps the
    // edges sharp.
    auto corner = [&](float su, float sv) {
      Vec3 p = scale(n + u * su + v * sv, h);
      return b.vertex(p, n, {su * 0.5f + 0.5f, sv * 0.5f + 0.5f});
    };
    b.quad(corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1));
  }
  return b.mesh;
}

std::shared_ptr<Mesh> Mesh::cylinder(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  Builder b;
  float h = height * 0.5f;
  lathe(b, {{radius, -h, 1, 0}, {radius, h, 1, 0}}, segments);
  disc(b, radius, h, 1, segments);
  disc(b, radius, -h, -1, segments);
  return b.mesh;
}

std::shared_ptr<Mesh> Mesh::cone(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  Builder b;
  float h = height * 0.5f;
  // Side normals lean up by the slope of the side.
  float len = std::sqrt(height * height + radius * radius);
  // With radius 3 and height 4, len is 5 and the normal (0.8, 0.6), at right angles to the side's
  // direction (-3, 4).
  float nr = height / len, ny = radius / len;
  lathe(b, {{radius, -h, nr, ny}, {0, h, nr, ny}}, segments);
  disc(b, radius, -h, -1, segments);
  return b.mesh;
}

std::shared_ptr<Mesh> Mesh::capsule(float radius, float height, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  height = std::max(height, 2 * radius);
  // Radius 0.5 and height 2 give 0.5, so the hemispheres span y = -1 to -0.5 and 0.5 to 1. Each
  // has its own equator ring, and lathe() fills the straight side between them.
  float half = height * 0.5f - radius;  // centre of each hemisphere
  Builder b;
  std::vector<Ring> profile;
  for (int k = 0; k <= rings; ++k) {  // bottom hemisphere, pole to equator
    float a = -kPi / 2 + (kPi / 2) * float(k) / float(rings);
    profile.push_back({radius * std::cos(a), -half + radius * std::sin(a), std::cos(a), std::sin(a)});
  }
  for (int k = 0; k <= rings; ++k) {  // top hemisphere, equator to pole
    float a = (kPi / 2) * float(k) / float(rings);
    profile.push_back({radius * std::cos(a), half + radius * std::sin(a), std::cos(a), std::sin(a)});
  }
  // The computed cosine at a pole may not be exactly 0, and a large radius could lift it above
  // lathe()'s 1e-6 limit for a pole.
  profile.front().r = 0;
  profile.back().r = 0;
  lathe(b, profile, segments);
  return b.mesh;
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  Builder b;
  std::vector<Ring> profile;
  for (int k = 0; k <= rings; ++k) {
    float a = -kPi / 2 + kPi * float(k) / float(rings);
    profile.push_back({radius * std::cos(a), radius * std::sin(a), std::cos(a), std::sin(a)});
  }
  profile.front().r = 0;
  profile.back().r = 0;
  lathe(b, profile, segments);
  return b.mesh;
}

std::shared_ptr<Mesh> Mesh::plane(float sizeX, float sizeZ, int cells) {
  cells = std::clamp(cells, 1, 1024);
  Builder b;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      float u = float(x) / float(cells), v = float(z) / float(cells);
      b.vertex({(u - 0.5f) * sizeX, 0, (v - 0.5f) * sizeZ}, Vec3::up(), {u, v});
    }
  int row = cells + 1;
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      uint32_t i = uint32_t(z * row + x);
      b.quad(i, i + 1, i + 1 + uint32_t(row), i + uint32_t(row));
    }
  return b.mesh;
}

std::shared_ptr<Mesh> Mesh::terrain(const Heightfield& hf) {
  Builder b;
  // A cell needs two samples per side, and the texture coordinates divide by count - 1; a
  // heightfield too small or short of heights gives an empty mesh.
  if (hf.countX < 2 || hf.countZ < 2 || hf.heights.size() < size_t(hf.countX) * size_t(hf.countZ)) return b.mesh;
  for (int z = 0; z < hf.countZ; ++z)
    for (int x = 0; x < hf.countX; ++x) {
      float wx = hf.origin.x + float(x) * hf.cellX(), wz = hf.origin.z + float(z) * hf.cellZ();
      b.vertex({wx, hf.origin.y + hf.sample(x, z), wz}, hf.normalAt(wx, wz),
               {float(x) / float(hf.countX - 1), float(z) / float(hf.countZ - 1)});
    }
  for (int z = 0; z + 1 < hf.countZ; ++z)
    for (int x = 0; x + 1 < hf.countX; ++x) {
      uint32_t i = uint32_t(z * hf.countX + x), row = uint32_t(hf.countX);
      b.quad(i, i + 1, i + 1 + row, i + row);
    }
  return b.mesh;
}

std::shared_ptr<Mesh> Mesh::ribbon(const std::vector<Vec3>& points, const std::vector<float>& widths, float lift) {
  Builder b;
  if (points.size() < 2 || widths.empty()) return b.mesh;
  float along = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    // An inner point takes its direction from both neighbours, an end point from its only one.
    Vec3 prev = points[i > 0 ? i - 1 : i], next = points[i + 1 < points.size() ? i + 1 : i];
    Vec3 dir = Vec3{next.x - prev.x, 0, next.z - prev.z}.normalized();
    if (dir.lengthSquared() < 0.5f) dir = Vec3::forward();
    Vec3 side = cross(Vec3::up(), dir);  // to the right of the direction of travel
    // Points past the end of widths use its last value, so a single value serves them all.
    float w = widths[std::min(i, widths.size() - 1)] * 0.5f;
    if (i > 0) along += distance(points[i], points[i - 1]);
    Vec3 p = points[i] + Vec3{0, lift, 0};
    // Perpendicular to the slope so that the strip is lit like the ground under it.
    Vec3 n = cross((next - prev).normalized(), side).normalized();
    if (n.y < 0.1f) n = Vec3::up();
    b.vertex(p - side * w, n, {0, along});
    b.vertex(p + side * w, n, {1, along});
  }
  // Point i owns vertices 2i (left) and 2i + 1 (right); left, right, next right, next left runs
  // around the quad.
  for (uint32_t i = 0; i + 1 < points.size(); ++i) b.quad(2 * i, 2 * i + 1, 2 * i + 3, 2 * i + 2);
  return b.mesh;
}

}  // namespace platform
