#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/core/curve.h"
#include "platform/core/math.h"

using namespace platform;

namespace {
void expectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, EulerAppliesZThenXThenY) {
  // Roll 90 about z turns +x into +y; then pitch 90 about x turns +y into +z; then yaw 90
  // about y turns +z into +x. So (90, 90, 90) takes +x to +x through all three.
  expectNear(Quat::euler(0, 0, 90) * Vec3::right(), Vec3::up());
  expectNear(Quat::euler(90, 0, 0) * Vec3::up(), Vec3::forward());
  expectNear(Quat::euler(0, 90, 0) * Vec3::forward(), Vec3::right());
  expectNear(Quat::euler(90, 90, 90) * Vec3::right(), Vec3::right());
  // Left-handed: yaw +90 turns forward to the right, pitch +90 turns forward down.
  expectNear(Quat::euler(90, 0, 0) * Vec3::forward(), -Vec3::up());
}

TEST(Math, EulerAnglesRoundTripAndNormalise) {
  const Vec3 cases[] = {{10, 20, 30}, {350, 5, 270}, {-30, -45, -60}, {45, 180, 10}, {0, 0, 359}, {80, 300, 200}};
  for (Vec3 e : cases) {
    Vec3 back = Quat::euler(e).eulerAngles();
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    // Same rotation (the triple itself may differ where two triples mean one rotation).
    EXPECT_LT(angle(Quat::euler(back), Quat::euler(e)), 0.05f) << e.x << "," << e.y << "," << e.z;
  }
  expectNear(Quat::euler(-30, -45, -60).eulerAngles(), {330, 315, 300}, 0.01f);
}

TEST(Math, RoundHalfEvenAndMoveTowards) {
  const std::pair<float, float> rounds[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {0.49f, 0}, {1.51f, 2}};
  for (auto [in, out] : rounds) EXPECT_EQ(mathf::roundHalfEven(in), out) << in;
  EXPECT_EQ(mathf::moveTowards(0, 1, 0.25f), 0.25f);
  EXPECT_EQ(mathf::moveTowards(0.9f, 1, 0.25f), 1.0f);
  EXPECT_EQ(mathf::moveTowards(0, -1, 0.25f), -0.25f);
}

TEST(Math, MatrixInverseAndTransform) {
  Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler(10, 20, 30), {2, 3, 4});
  Vec3 p{0.5f, -1, 2};
  expectNear(m.inverse().transformPoint(m.transformPoint(p)), p);
}

TEST(Curve, FlatTangentKeysGiveSmoothStep) {
  AnimationCurve c{{0, 20, 0, 0}, {100, 1, 0, 0}};
  const std::pair<float, float> cases[] = {{-5, 20}, {0, 20},  {50, 10.5f},
                                           {100, 1}, {150, 1}, {25, 20 - 19 * (3 * 0.0625f - 2 * 0.015625f)}};
  for (auto [t, v] : cases) EXPECT_NEAR(c.evaluate(t), v, 1e-4f) << t;
}

// Readings that are not numbers (a NaN speed from a body that blew up) must not search past
// the keys: NaN reads the start of the curve, infinities its ends.
TEST(Curve, NonFiniteTimesGiveTheEndValues) {
  AnimationCurve c{{0, 20, 0, 0}, {50, 7, 0, 0}, {100, 1, 0, 0}};
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, float> cases[] = {{std::nanf(""), 20}, {-std::nanf(""), 20}, {inf, 1}, {-inf, 20}};
  for (auto [t, v] : cases) EXPECT_EQ(c.evaluate(t), v) << t;
}
