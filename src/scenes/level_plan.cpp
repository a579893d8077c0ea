#include "scenes/level_scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "scenes/level_table.h"

// The plan of a level: the centre line as pieces of constant curvature, the features on its
// calm straights and the checkpoints between them.

namespace scenes {

using platform::Vec3;
using platform::mathf::clamp;
using platform::mathf::lerp;

namespace {

constexpr float kStep = 2;               // m between centre-line points
constexpr float kRunOut = 70;            // m of line beyond the finish gate, to stop in
constexpr float kMaxHeading = 50;        // degrees either side of +z: the line never turns back
constexpr float kDriftLimit = 70;        // m either side of x = 0 before the curves lean back
constexpr float kCheckpointEvery = 270;  // m: about 25 s of riding

// One piece of the centre line: `length` m turning at `curvature` 1/m (positive right).
struct Piece {
  float length;
  float curvature;
  bool calm;  // a straight where jumps and rock gardens may go
};

std::vector<Piece> pieces(const LevelRow& row, float total) {
  const kit::Dice dice{row.seed};
  const float d = row.difficulty;
  std::vector<Piece> out;
  out.push_back({60, 0, false});  // the start: straight, in view of the first curve
  float along = 60, heading = 0, x = 0;
  float side = dice.sign(0, 1);
  for (int i = 1; along < total; ++i) {
    // A calm straight, shorter on the harder levels.
    const float calm = dice.range(i, 2, 30, 70) * (1 - 0.35f * d);
    out.push_back({calm, 0, true});
    along += calm;
    x += std::sin(heading * platform::kDeg2Rad) * calm;
    // One curve, or an S-bend of two.
    const int bends = dice.chance(i, 3, 0.35f + 0.45f * d) ? 2 : 1;
    for (int b = 0; b < bends; ++b) {
      const float radius = dice.range(i * 4 + b, 4, lerp(110, 62, d), lerp(170, 95, d));
      float angle = dice.range(i * 4 + b, 5, 25, lerp(50, 75, d));
      if (b == 0 && dice.chance(i, 6, 0.7f)) side = -side;
      if (b == 1) side = -side;
      // Lean back towards the valley's middle, and never past the heading limit.
      if (x > kDriftLimit) side = -1;
      if (x < -kDriftLimit) side = 1;
      if (std::fabs(heading + side * angle) > kMaxHeading) {
        side = -side;
        angle = std::min(angle, kMaxHeading + std::fabs(heading) * (heading * side < 0 ? 1 : -1));
      }
      angle = std::max(angle, 10.0f);
      const float len = radius * angle * platform::kDeg2Rad;
      out.push_back({len, side / radius, false});
      heading += side * angle;
      along += len;
      x += std::sin(heading * platform::kDeg2Rad) * len * 0.5f;
    }
  }
  out.push_back({kRunOut + 20, 0, false});  // the finish straight and the run-out
  return out;
}

// A hump of height h over `len` m centred at s0 (cosine), for a jump.
float hump(float s, float s0, float len, float h) {
  const float u = (s - s0) / len;
  return u > -0.5f && u < 0.5f ? h * 0.5f * (1 + std::cos(2 * platform::kPi * u)) : 0;
}

}  // namespace

LevelPlan planLevel(const LevelRow& row) {
  LevelPlan plan;
  const float d = row.difficulty;
  const kit::Dice dice{row.seed ^ 0x5eedu};
  const float total = plan.runUp + row.length;
  const std::vector<Piece> line = pieces(row, total);

  // Features along the calm straights, away from the start and the finish.
  struct Span {
    float from, to;
  };
  std::vector<Span> calms;
  float at = 0;
  for (const Piece& p : line) {
    if (p.calm) calms.push_back({at, at + p.length});
    if (p.curvature != 0 && std::fabs(p.curvature) > 1 / lerp(85, 100, d)) {
      const float side = p.curvature > 0 ? -1.0f : 1.0f;  // the outside of the bend
      plan.features.push_back({LevelFeature::Kind::Fence, at, at + p.length, side, 0});
    }
    at += p.length;
  }
  int k = 0;
  for (const Span& c : calms) {
    ++k;
    if (c.from < plan.runUp + 80 || c.to > total - 60 || c.to - c.from < 28) continue;
    const float mid = (c.from + c.to) * 0.5f;
    if (dice.chance(k, 1, 0.45f + 0.35f * d)) {
      plan.features.push_back({LevelFeature::Kind::Jump, mid - 7, mid + 7, 0, dice.range(k, 2, 0.4f, 0.5f + 0.2f * d)});
    } else if (c.to - c.from >= 45 && dice.chance(k, 3, 0.45f + 0.5f * d)) {
      // Late in the straight, where a rider out of the bend before has settled on a line.
      plan.features.push_back({LevelFeature::Kind::RockGarden, c.from + 25, c.to - 3, dice.sign(k, 4), 0});
    }
  }

  // The line itself, every kStep m: heading, height and the dirt's width and banking.
  const float grade = 0.10f + 0.035f * d;
  float heading = 0, s = 0, y = 0;
  Vec3 p{0, 0, 0};
  plan.shape.step = kStep;
  plan.shape.smooth = false;
  for (const Piece& piece : line) {
    for (float u = 0; u < piece.length; u += kStep) {
      float extra = 0;
      for (const LevelFeature& f : plan.features)
        if (f.kind == LevelFeature::Kind::Jump) extra += hump(s, (f.from + f.to) * 0.5f, f.to - f.from, f.size);
      const float width = lerp(5.8f, 4.3f, d) + 0.5f * kit::valueNoise(s * 0.02f, 3.5f, row.seed);
      // Berms: the curve's outside raised, more in the tighter ones.
      const float bank = clamp(piece.curvature * 650, -13, 13);
      plan.shape.points.push_back({{p.x, y + extra, p.z}, width, bank});
      heading += piece.curvature * kStep;
      // The slope eases in the curves and steepens a little on the straights between.
      const float g =
          grade * (piece.curvature != 0 ? 0.8f : 1.1f) * (1 + 0.25f * kit::valueNoise(s * 0.01f, 7.5f, row.seed));
      p.x += std::sin(heading) * kStep;
      p.z += std::cos(heading) * kStep;
      y -= g * kStep;
      s += kStep;
    }
  }
  // The berms rise and fall over some 12 m either side of a curve's ends: a bank that steps
  // from one point to the next twists the dirt, its edges rising faster than the ground
  // beside them follows.
  {
    std::vector<float> bank(plan.shape.points.size());
    for (size_t i = 0; i < bank.size(); ++i) {
      float sum = 0;
      int n = 0;
      for (int k = -6; k <= 6; ++k) {
        const long j = long(i) + k;
        if (j < 0 || j >= long(bank.size())) continue;
        sum += plan.shape.points[size_t(j)].bank;
        ++n;
      }
      bank[i] = sum / float(n);
    }
    for (size_t i = 0; i < bank.size(); ++i) plan.shape.points[i].bank = bank[i];
  }
  plan.finishAt = total;
  for (float c = plan.runUp + kCheckpointEvery; c < total - 120; c += kCheckpointEvery) {
    // Never on a jump: the spawn must stand on even dirt.
    float place = c;
    for (const LevelFeature& f : plan.features)
      if (f.kind == LevelFeature::Kind::Jump && place > f.from - 12 && place < f.to + 12) place = f.to + 14;
    plan.checkpoints.push_back(place);
  }
  return plan;
}

}  // namespace scenes
