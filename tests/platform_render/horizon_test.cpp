#include "platform/render/horizon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace platform;

namespace {

// Rolling hills with ridges across the view, 2 m between samples over 800 x 800 m.
Heightfield hills() {
  Heightfield hf;
  hf.countX = hf.countZ = 401;
  hf.sizeX = hf.sizeZ = 800;
  hf.origin = {-400, 5, -400};
  hf.heights.resize(size_t(hf.countX) * size_t(hf.countZ));
  for (int z = 0; z < hf.countZ; ++z)
    for (int x = 0; x < hf.countX; ++x) {
      const float wx = hf.origin.x + 2.0f * float(x), wz = hf.origin.z + 2.0f * float(z);
      hf.heights[size_t(z) * size_t(hf.countX) + size_t(x)] =
          12 * std::sin(wz / 37.0f) + 6 * std::sin(wx / 23.0f + wz / 51.0f) + 2 * std::sin(wx / 7.0f);
    }
  return hf;
}

// The drawn ground at its lowest: the full grid bilinear, or every fourth sample sunk by
// `sink` (its coarsest detail level), whichever lies lower.
float drawnGround(const Heightfield& hf, float x, float z, float sink) {
  const float fine = hf.heightAt(x, z);
  const float fx = (x - hf.origin.x) / hf.cellX() / 4, fz = (z - hf.origin.z) / hf.cellZ() / 4;
  const int ix = int(std::floor(fx)), iz = int(std::floor(fz));
  const float tx = fx - float(ix), tz = fz - float(iz);
  auto at = [&](int i, int k) { return hf.sample(4 * i, 4 * k); };
  const float c = hf.origin.y + (at(ix, iz) * (1 - tx) + at(ix + 1, iz) * tx) * (1 - tz) +
                  (at(ix, iz + 1) * (1 - tx) + at(ix + 1, iz + 1) * tx) * tz - sink;
  return std::min(fine, c);
}

// Whether the sight line from `eye` to `p` passes under the drawn ground on the way.
bool blocked(const Heightfield& hf, Vec3 eye, Vec3 p, float sink) {
  const Vec3 d = p - eye;
  const float run = std::sqrt(d.x * d.x + d.z * d.z);
  const int steps = std::max(8, int(run / 0.5f));
  for (int i = 1; i < steps; ++i) {
    const Vec3 q = eye + d * (float(i) / float(steps));
    if (q.y < drawnGround(hf, q.x, q.z, sink)) return true;
  }
  return false;
}

Mat4 viewProjection(Vec3 eye, Quat look, float far) {
  return Mat4::perspective(60, 16.0f / 9.0f, 0.3f, far) * Mat4::trs(eye, look, Vec3::one()).inverse();
}

TEST(GroundHorizon, HidesOnlyWhatTheGroundHidesAndFindsMuchOfIt) {
  const Heightfield hf = hills();
  HeightMinima lows;
  lows.build(hf);
  constexpr float kSink = 0.4f;
  std::mt19937 rng(7);
  // Boxes of all sizes at and above the ground, many of them small and low, where the
  // horizon's margin decides.
  std::uniform_real_distribution<float> across(-300, 300), size(0.2f, 6), lift(-3, 8);
  int hiddenBoxes = 0, seenBoxes = 0;
  // Eyes low in a valley and high on a ridge, looking level and down the slope.
  const struct {
    Vec3 at;
    float pitch, yaw;
  } eyes[] = {{{0, 0, 0}, 5, 0}, {{40, 0, -120}, 20, 30}, {{-60, 0, 90}, 0, 200}, {{10, 0, 150}, 35, 95}};
  for (const auto& e : eyes) {
    Vec3 eye = e.at;
    eye.y = hf.heightAt(eye.x, eye.z) + 2.5f;
    const Quat look = Quat::euler(e.pitch, e.yaw, 0);
    GroundHorizon horizon;
    horizon.build(hf, lows, kSink, eye, viewProjection(eye, look, 500), 500, 0.55f);
    ASSERT_TRUE(horizon.active());
    for (int n = 0; n < 3000; ++n) {
      const Vec3 c{eye.x + across(rng), 0, eye.z + across(rng)};
      const Vec3 half{size(rng), size(rng), size(rng)};
      const float base = hf.heightAt(c.x, c.z) + lift(rng);
      const Bounds box{{c.x - half.x, base, c.z - half.z}, {c.x + half.x, base + 2 * half.y, c.z + half.z}};
      if (!horizon.hides(box)) {
        ++seenBoxes;
        continue;
      }
      ++hiddenBoxes;
      // Every sight line to the box, to a grid of points over its faces, goes under the ground.
      for (int i = 0; i <= 4; i += 2)
        for (int j = 0; j <= 4; j += 2)
          for (int k = 0; k <= 4; k += 2) {
            if (i == 2 && j == 2 && k == 2) continue;  // the faces only
            const Vec3 p{box.min.x + (box.max.x - box.min.x) * float(i) / 4,
                         box.min.y + (box.max.y - box.min.y) * float(j) / 4,
                         box.min.z + (box.max.z - box.min.z) * float(k) / 4};
            ASSERT_TRUE(blocked(hf, eye, p, kSink))
                << "box centre " << c.x << ", " << c.z << " seen from " << eye.x << ", " << eye.z;
          }
    }
  }
  // Hills that hide a fair share of what lies around the eye, and leave the rest.
  EXPECT_GT(hiddenBoxes, 1500);
  EXPECT_GT(seenBoxes, 1500);
}

TEST(GroundHorizon, HidesNothingFromAnEyeThatIsNotClearAboveTheGround) {
  const Heightfield hf = hills();
  HeightMinima lows;
  lows.build(hf);
  const Bounds deep{{-50, -100, 200}, {50, -90, 210}};  // far under the ground ahead
  const struct {
    Vec3 eye;
    const char* why;
  } cases[] = {
      {{0, hf.heightAt(0, 0) + 2.5f, 0}, nullptr},             // clear above: hides it
      {{0, hf.heightAt(0, 0) + 0.2f, 0}, "too low"},           // within the clearance
      {{0, hf.heightAt(0, 0) - 1.0f, 0}, "under the ground"},  //
      {{-420, 30, 0}, "outside the footprint"},
  };
  for (const auto& c : cases) {
    GroundHorizon horizon;
    horizon.build(hf, lows, 0.4f, c.eye, viewProjection(c.eye, Quat::identity(), 500), 500, 0.55f);
    EXPECT_EQ(horizon.hides(deep), c.why == nullptr) << (c.why ? c.why : "clear above");
  }
}

}  // namespace
