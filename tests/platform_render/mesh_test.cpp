/*
 * Exercises mesh generation, mesh merging and the ray test on bounds through their results alone.
 * A shared helper asserts what a drawable mesh must satisfy, and most generator tests and the
 * merge test run it before checking their own sizes, heights, widths or colours. Its fatal
 * assertions return from the helper only, so the calling test carries on with its own checks after
 * a failure there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/render/mesh.h"

using namespace platform;

namespace {

struct ShapeCase {
  std::string name;
  std::function<std::shared_ptr<Mesh>()> make;
  Vec3 expectMin, expectMax;
};

// Invariants every drawable mesh must hold.
void expectWellFormed(const Mesh& m, const std::string& what) {
  ASSERT_FALSE(m.positions.empty()) << what;
  ASSERT_EQ(m.normals.size(), m.positions.size()) << what;
  ASSERT_EQ(m.indices.size() % 3, 0u) << what;
  for (size_t i = 0; i < m.normals.size(); ++i)
    ASSERT_NEAR(m.normals[i].length(), 1.0f, 1e-4f) << what << " normal " << i;
  // The range check has to come before the winding loop, which uses these indices to read
  // positions and normals unchecked.
  for (uint32_t i : m.indices) ASSERT_LT(i, m.positions.size()) << what;
  // Front faces are counter-clockwise on screen: in left-handed coordinates the face's
  // (b-a)x(c-a) points away from the side the normals face.
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    Vec3 face = cross(b - a, c - a);
    // A triangle collapsed to a line or point has no facing to test. The cross product's length is
    // twice the area, so this skips areas below 5e-8.
    if (face.length() < 1e-7f) continue;
    // The sum stays unnormalized because only the sign of the dot product matters.
    Vec3 n = m.normals[m.indices[t]] + m.normals[m.indices[t + 1]] + m.normals[m.indices[t + 2]];
    ASSERT_LT(dot(face, n), 0.0f) << what << " triangle " << t / 3 << " winds the wrong way";
  }
}

}  // namespace

TEST(MeshGenerators, ShapesAreWellFormedAndSized) {
  // Sizes are full extents centred on the origin: a box of {2, 4, 6} spans ±1, ±2, ±3. A capsule's
  // height includes its caps, so height 3 ends at ±1.5, and radius 1 with height 0.5 grows to
  // height 2.
  const ShapeCase cases[] = {
      {"box",
       [] {
         return Mesh::box({2, 4, 6});
       },
       {-1, -2, -3},
       {1, 2, 3}},
      {"cylinder", [] { return Mesh::cylinder(0.5f, 3, 12); }, {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}},
      {"cone", [] { return Mesh::cone(1, 2, 12); }, {-1, -1, -1}, {1, 1, 1}},
      {"capsule", [] { return Mesh::capsule(0.5f, 3, 12, 6); }, {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}},
      {"sphere", [] { return Mesh::sphere(2, 16, 12); }, {-2, -2, -2}, {2, 2, 2}},
      {"plane", [] { return Mesh::plane(10, 4, 3); }, {-5, 0, -2}, {5, 0, 2}},
      {"capsule shorter than its diameter grows to a sphere",
       [] { return Mesh::capsule(1, 0.5f); },
       {-1, -1, -1},
       {1, 1, 1}},
  };
  for (const ShapeCase& c : cases) {
    auto m = c.make();
    expectWellFormed(*m, c.name);
    Bounds b = m->bounds();
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(b.min[a], c.expectMin[a], 1e-4f) << c.name << " axis " << a;
      EXPECT_NEAR(b.max[a], c.expectMax[a], 1e-4f) << c.name << " axis " << a;
    }
  }
}

TEST(MeshGenerators, BoxHasSixOutwardFaces) {
  auto m = Mesh::box({1, 1, 1});
  EXPECT_EQ(m->triangleCount(), 12u);
  // The box is centred on the origin, so a corner such as (0.5, 0.5, 0.5) gives 0.5 with its own
  // face's outward normal and -0.5 with a flipped one.
  for (size_t i = 0; i < m->positions.size(); ++i)
    EXPECT_GT(dot(m->positions[i], m->normals[i]), 0.0f) << "normal " << i << " points inward";
}

TEST(MeshGenerators, TerrainFollowsItsHeightfield) {
  Heightfield hf;
  hf.countX = 5;
  hf.countZ = 4;
  hf.sizeX = 40;
  hf.sizeZ = 30;
  hf.origin = {-20, 3, 10};
  // Heights are stored row by row, x running fastest. The unequal counts and the different slopes
  // along x and z make swapped axes show up.
  for (int z = 0; z < hf.countZ; ++z)
    for (int x = 0; x < hf.countX; ++x) hf.heights.push_back(float(x) * 0.5f - float(z * z) * 0.7f);
  auto m = Mesh::terrain(hf);
  expectWellFormed(*m, "terrain");
  ASSERT_EQ(m->vertexCount(), size_t(hf.countX * hf.countZ));
  // Two triangles per cell: 4 * 3 cells give 24, from 20 vertices.
  EXPECT_EQ(m->triangleCount(), size_t((hf.countX - 1) * (hf.countZ - 1) * 2));
  for (size_t i = 0; i < m->positions.size(); ++i) {
    Vec3 p = m->positions[i];
    EXPECT_NEAR(p.y, hf.heightAt(p.x, p.z), 1e-4f) << "vertex " << i;
    Vec3 n = hf.normalAt(p.x, p.z);
    // For unit normals a dot product within 1e-4 of 1 means they differ by less than about one
    // degree.
    EXPECT_NEAR(dot(n, m->normals[i]), 1.0f, 1e-4f);
  }
  EXPECT_NEAR(m->bounds().min.x, -20, 1e-4f);
  EXPECT_NEAR(m->bounds().max.z, 40, 1e-4f);
}

// Bad input must yield a mesh without vertices, not a null pointer, since every result is
// dereferenced here.
TEST(MeshGenerators, MalformedInputsGiveEmptyMeshes) {
  Heightfield tooSmall;
  tooSmall.countX = 1;
  tooSmall.countZ = 4;
  tooSmall.heights.assign(4, 0);
  EXPECT_TRUE(Mesh::terrain(tooSmall)->positions.empty());
  Heightfield shortHeights;
  shortHeights.countX = shortHeights.countZ = 3;
  shortHeights.sizeX = shortHeights.sizeZ = 1;
  shortHeights.heights.assign(5, 0);  // needs 9
  EXPECT_TRUE(Mesh::terrain(shortHeights)->positions.empty());
  EXPECT_TRUE(Mesh::ribbon({{0, 0, 0}}, {1})->positions.empty());
  EXPECT_TRUE(Mesh::ribbon({{0, 0, 0}, {0, 0, 1}}, {})->positions.empty());
}

TEST(MeshGenerators, RibbonHasTheGivenWidthAcrossItsPath) {
  std::vector<Vec3> path = {{0, 0, 0}, {0, -1, 10}, {5, -2, 20}, {5, -3, 30}};
  std::vector<float> widths = {2, 3, 4, 5};
  auto m = Mesh::ribbon(path, widths, 0.05f);
  expectWellFormed(*m, "ribbon");
  ASSERT_EQ(m->vertexCount(), path.size() * 2);
  for (size_t i = 0; i < path.size(); ++i) {
    // Each path point yields two neighbouring vertices, one per edge, with the point, raised by
    // the 0.05 lift, halfway between them.
    Vec3 l = m->positions[2 * i], r = m->positions[2 * i + 1];
    EXPECT_NEAR(distance(l, r), widths[i], 1e-4f) << "point " << i;
    Vec3 mid = (l + r) * 0.5f;
    EXPECT_NEAR(distance(mid, path[i] + Vec3{0, 0.05f, 0}), 0.0f, 1e-4f);
    EXPECT_GT(m->normals[2 * i].y, 0.9f) << "the strip faces up";
  }
  // A single width applies to every point.
  auto uniform = Mesh::ribbon(path, {3});
  for (size_t i = 0; i < path.size(); ++i)
    EXPECT_NEAR(distance(uniform->positions[2 * i], uniform->positions[2 * i + 1]), 3.0f, 1e-4f);
}

TEST(MeshBatching, AppendTransformsAndKeepsWinding) {
  auto box = Mesh::box({1, 1, 1});
  Mesh merged;
  merged.append(*box, Mat4::trs({10, 0, 0}, Quat::euler(0, 90, 0), {2, 1, 1}), Color(1, 0, 0, 1));
  // A mirroring scale must not turn the faces inside out.
  merged.append(*box, Mat4::trs({-10, 0, 0}, Quat{}, {-1, 1, 1}));
  // A negative scale on one axis reverses the winding, so this fails unless append compensates in
  // the index order.
  expectWellFormed(merged, "merged boxes");
  ASSERT_EQ(merged.vertexCount(), 2 * box->vertexCount());
  ASSERT_EQ(merged.colors.size(), merged.vertexCount());
  EXPECT_EQ(merged.colors.front(), Color(1, 0, 0, 1));
  EXPECT_EQ(merged.colors.back(), Color::white());
  Bounds first;
  // Starting from a real vertex keeps the extents dependent on the first box alone, whose vertices
  // come first in the merged mesh.
  first.min = first.max = merged.positions[0];
  for (size_t i = 0; i < box->vertexCount(); ++i) first.encapsulate(merged.positions[i]);
  // Yawed 90°, the x scale of 2 lies along world z.
  EXPECT_NEAR(first.max.z - first.min.z, 2.0f, 1e-4f);
  EXPECT_NEAR(first.center().x, 10.0f, 1e-4f);
}

TEST(BoundsRaycast, HitsMissesAndInside) {
  Bounds b{{-1, -1, -1}, {1, 1, 1}};
  // The expected value is the distance to the entry point, 0 from inside and -1 for a miss. The
  // diagonal ray enters at (-1, -1, 0), 4 units along both x and y, hence sqrt(32).
  struct Case {
    Vec3 origin, dir;
    float expect;
  } cases[] = {
      {{0, 0, -5}, {0, 0, 1}, 4},
      {{0, 0, -5}, {0, 0, -1}, -1},  // pointing away
      {{3, 0, -5}, {0, 0, 1}, -1},   // parallel, outside the slab
      {{0, 0, 0}, {1, 0, 0}, 0},     // from inside
      {{-5, -5, 0}, Vec3{1, 1, 0}.normalized(), std::sqrt(32.0f)},
  };
  for (const Case& c : cases) EXPECT_NEAR(b.raycast(c.origin, c.dir), c.expect, 1e-4f);
}
