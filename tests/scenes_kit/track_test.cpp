// Centre lines and tracks: the hinted projection against the full search, the curve through
// control points, places beside the line, banking, the carved terrain, and the dirt's
// colours and collider.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/node.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "riding/ride_fixture.h"
#include "scenes/kit/kit.h"

namespace {

using platform::Vec3;
using namespace scenes::kit;

// A line with a hairpin and an S-bend: stretches that run back 40 m from each other, so a
// search that looks only near the last answer would go wrong if it ever trusted a far one.
TrackShape windingShape() {
  TrackShape shape;
  shape.step = 2;
  for (Vec3 p : {Vec3{0, 0, 0}, Vec3{0, -10, 120}, Vec3{20, -14, 150}, Vec3{40, -18, 120}, Vec3{40, -26, 40},
                 Vec3{70, -30, 10}, Vec3{100, -34, 40}, Vec3{100, -40, 160}})
    shape.points.push_back({p, 4.5f, 0});
  return shape;
}

TEST(TrackPath, HintedProjectionEqualsTheFullSearchAlongARideAndAfterJumps) {
  const Track track(windingShape());
  scenes::TrackPath path;
  path.points = track.centreLine();
  // A rider weaving up to 3 m either side of the line, 0.2 m per frame (12 m/s at 60 Hz).
  int checked = 0;
  for (float d = 0; d < track.length(); d += 0.2f) {
    const Vec3 p = track.place(d, 3 * std::sin(d / 9)).at;
    const auto hinted = path.project(p), full = path.projectAll(p);
    ASSERT_EQ(hinted.segment, full.segment) << "at " << d << " m";
    ASSERT_FLOAT_EQ(hinted.distance, full.distance) << "at " << d << " m";
    ASSERT_FLOAT_EQ(hinted.lateral, full.lateral) << "at " << d << " m";
    ++checked;
  }
  ASSERT_GT(checked, 1000);
  // Jumps: a respawn at the start, a teleport to the far end, a point beside the other leg of
  // the hairpin (near in space, far along the line), a point far off the line.
  struct Jump {
    const char* what;
    Vec3 p;
  } jumps[] = {{"back to the start", track.place(0.5f, 0).at},
               {"to the end", track.place(track.length() - 1, 1).at},
               {"to the start again", track.place(3, -1).at},
               {"beside the hairpin's other leg", track.place(track.length() * 0.35f, 2).at},
               {"just across the hairpin", track.place(track.length() * 0.35f, 2).at + Vec3{-8, 0, 0}},
               {"far off", {300, 0, -200}}};
  for (const Jump& j : jumps) {
    const auto hinted = path.project(j.p), full = path.projectAll(j.p);
    EXPECT_EQ(hinted.segment, full.segment) << j.what;
    EXPECT_FLOAT_EQ(hinted.distance, full.distance) << j.what;
  }
  EXPECT_NEAR(path.project(track.place(0.5f, 0).at).distance, 0.5f, 0.05f);
}

TEST(Track, ACurveThroughControlPointsIsEvenlySampledAndKeepsTheirWidthAndBank) {
  TrackShape shape;
  shape.step = 2;
  shape.points = {{{0, 50, 0}, 5, 0}, {{20, 44, 60}, 4, 15}, {{-10, 36, 130}, 6, -10}, {{0, 30, 200}, 5, 0}};
  const Track track(shape);
  const auto& s = track.samples();
  ASSERT_GT(s.size(), 90u);
  for (size_t i = 1; i + 2 < s.size(); ++i) ASSERT_NEAR(s[i].distance - s[i - 1].distance, 2, 0.02f) << "sample " << i;
  // The last step takes up what is left, and the line ends on the last control point.
  EXPECT_LT(s.back().distance - s[s.size() - 2].distance, 2.6f);
  EXPECT_LT(distance(s.back().centre, shape.points.back().position), 1e-4f);
  // A remainder shorter than a quarter step, too: 100.3 m of straight line.
  const Track straight({.points = {{{0, 0, 0}}, {{0, -5, 50}}, {{0, -10, 100.3f}}}});
  EXPECT_NEAR(straight.length(), 100.3f, 1e-3f);
  for (const ControlPoint& cp : shape.points) {
    const auto on = track.project(cp.position);
    EXPECT_LT(std::fabs(on.lateral), 0.05f) << "the line misses a control point";
    const Track::Sample at = track.at(on.distance);
    EXPECT_NEAR(at.centre.y, cp.position.y, 0.05f);
    EXPECT_NEAR(at.width, cp.width, 0.05f);
    EXPECT_NEAR(at.bank, cp.bank, 0.3f);
  }
}

TEST(Track, PlacesBesideTheLineLieWhereTheyWereAskedForOnTheBankedSurface) {
  TrackShape shape;
  shape.points = {{{0, 20, 0}, 5, 0}, {{30, 14, 80}, 5, 20}, {{80, 8, 120}, 5, 20}, {{120, 2, 200}, 5, 0}};
  const Track track(shape);
  struct Case {
    float distance, lateral;
  } cases[] = {{10, 0}, {40, 2.5f}, {95, -3}, {120, 6}, {track.length() - 5, -1}};
  for (const Case& c : cases) {
    const Place p = track.place(c.distance, c.lateral);
    const auto back = track.project(p.at);
    EXPECT_NEAR(back.distance, c.distance, 0.1f) << c.distance << ", " << c.lateral;
    EXPECT_NEAR(back.lateral, c.lateral, 0.05f) << c.distance << ", " << c.lateral;
    // Positive bank lowers the right side.
    const Track::Sample s = track.at(c.distance);
    EXPECT_NEAR(p.at.y, s.centre.y - c.lateral * std::tan(s.bank * platform::kDeg2Rad), 1e-3f);
    EXPECT_NEAR(p.yaw, std::atan2(s.tangent.x, s.tangent.z) * platform::kRad2Deg, 1e-3f);
  }
  const Place berm = track.place(100, 0), low = track.place(100, 2), high = track.place(100, -2);
  EXPECT_LT(low.at.y, berm.at.y);
  EXPECT_GT(high.at.y, berm.at.y);
}

TEST(Carve, TheTrackLiesInTheGroundAndTheGroundEasesBackBesideIt) {
  TrackShape shape;
  shape.smooth = false;
  shape.points = {{{0, 10, 0}, 4, 10}, {{0, 0, 100}, 4, 10}};
  const Track track(shape);
  const float ground = 25;  // far above the track: the carving must show
  const float tan10 = std::tan(10 * platform::kDeg2Rad);
  struct Case {
    float x, expected;
    const char* where;
  } cases[] = {
      {0, 5, "centre line"},
      {1.5f, 5 - 1.5f * tan10, "on the dirt, right (lower) side"},
      {-3.4f, 5 + 3.4f * tan10, "on the shoulder, left"},
      {2 + 1.5f + 6 + 1, ground, "beyond the blend"},
  };
  for (const Case& c : cases) EXPECT_NEAR(carve(track, c.x, 50, ground), c.expected, 1e-3f) << c.where;
  const float mid = carve(track, 2 + 1.5f + 3, 50, ground);
  EXPECT_GT(mid, 5.0f);
  EXPECT_LT(mid, ground);
}

float luminance(platform::Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

TEST(TrackSurface, DirtHasDarkerEdgesAndAWornLineAndCollidesAsTerrain) {
  ridetest::RideWorld world;
  TrackShape shape;
  shape.points = {{{0, 0, 0}, 5, 0}, {{10, -6, 60}, 5, 8}, {{0, -12, 120}, 5, 0}};
  const Track track(shape);
  const Palette& palette = weatherLook(Weather::Sunny).palette;
  world.load([&](platform::Scene& s) { buildTrack(s, track, palette); });
  platform::Node* surface = world.engine.find("TrackSurface");
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->tag, "Terrain");
  ASSERT_NE(world.engine.find("track")->getComponent<scenes::TrackPath>(), nullptr);

  const platform::Mesh& mesh = *surface->getComponent<platform::MeshRenderer>()->mesh;
  ASSERT_EQ(mesh.colors.size(), mesh.positions.size());
  // Sort the vertices by where they lie across the dirt: edge, worn line, the dirt between.
  double edge = 0, worn = 0, between = 0;
  int nEdge = 0, nWorn = 0, nBetween = 0;
  float lo = 1, hi = 0;
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    const auto on = track.project(mesh.positions[i]);
    const float across = std::fabs(on.lateral) / (track.at(on.distance).width * 0.5f);
    const float y = luminance(mesh.colors[i]);
    lo = std::min(lo, y), hi = std::max(hi, y);
    if (across > 0.97f)
      edge += y, ++nEdge;
    else if (across < 0.05f)
      worn += y, ++nWorn;
    else if (across > 0.5f && across < 0.7f)
      between += y, ++nBetween;
  }
  ASSERT_GT(nEdge, 0);
  ASSERT_GT(nWorn, 0);
  ASSERT_GT(nBetween, 0);
  EXPECT_LT(edge / nEdge, between / nBetween) << "the edges should be darker than the dirt";
  EXPECT_LT(worn / nWorn, between / nBetween) << "the worn line should be darker than the dirt";
  EXPECT_GT(hi - lo, 0.05f) << "the dirt should not be one flat colour";

  world.frames(1);
  for (float d : {5.0f, 60.0f, 110.0f})
    for (float l : {-2.0f, 0.0f, 1.5f}) {
      const Place p = track.place(d, l);
      platform::RaycastHit hit;
      ASSERT_TRUE(world.physics.raycast(p.at + Vec3{0, 5, 0}, {0, -1, 0}, 10, hit)) << d << ", " << l;
      EXPECT_EQ(hit.node(), surface);
      EXPECT_NEAR(hit.point.y, p.at.y + SurfaceStyle{}.lift, 0.02f) << d << ", " << l;
    }
}

}  // namespace
