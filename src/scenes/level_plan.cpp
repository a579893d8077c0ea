#include "scenes/level_scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "scenes/level_character.h"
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
  bool calm;             // a straight where jumps and rock gardens may go
  float grade = -1;      // m down per m; below 0 the level's own
  bool stretch = false;  // part of the level's signature stretch
  float bank = 0;        // degrees of berm; 0 for the level's own
};

// The signature stretch as pieces, from `heading` (degrees): its length, bends and slope.
std::vector<Piece> stretchPieces(const LevelRow& row, float heading) {
  const float d = row.difficulty;
  switch (row.stretch) {
    case LevelStretch::Meadow:
      return {{90, 0, false, 0.06f, true}};
    case LevelStretch::Lakeside:
      return {{170, 0, false, 0.025f, true}};
    case LevelStretch::ForestTunnel:
      return {{90, 1 / 420.0f, false, -1, true}, {90, -1 / 420.0f, false, -1, true}};
    case LevelStretch::GorgeBridge:
      return {{26, 0, false, 0.03f, true}, {30, 0, false, 0.0f, true}, {26, 0, false, 0.03f, true}};
    case LevelStretch::Ridge:
      return {{90, 1 / 380.0f, false, 0.06f, true},
              {90, -1 / 380.0f, false, 0.06f, true},
              {70, 1 / 380.0f, false, 0.06f, true}};
    case LevelStretch::JumpLine:
      return {{3 * 56 + 20, 0, false, 0.09f, true}};
    case LevelStretch::DropOffs:
      return {{3 * 40 + 16, 0, false, 0.08f, true}};
    case LevelStretch::RockGarden:
      return {{110, 0, false, 0.17f + 0.03f * d, true}};
    case LevelStretch::Switchbacks: {
      // Five bends from one side of the fall line to the other, on a steep face.
      std::vector<Piece> out;
      const float radius = lerp(30, 24, d), across = 46;
      float h = heading, side = h > 0 ? -1.0f : 1.0f;
      for (int b = 0; b < 5; ++b) {
        const float angle = std::fabs(side * across - h);
        out.push_back({radius * angle * platform::kDeg2Rad, side / radius, false, 0.13f, true, 18 * side});
        out.push_back({10, 0, false, 0.15f, true});
        h = side * across;
        side = -side;
      }
      return out;
    }
  }
  return {};
}

std::vector<Piece> pieces(const LevelRow& row, float total) {
  const kit::Dice dice{row.seed};
  const float d = row.difficulty;
  std::vector<Piece> out;
  out.push_back({60, 0, false});  // the start: straight, in view of the first curve
  float along = 60, heading = 0, x = 0;
  float side = dice.sign(0, 1);
  bool stretchDone = false;
  for (int i = 1; along < total; ++i) {
    // The signature stretch, once, after the calm straight nearest 45 % of the way.
    if (!stretchDone && along > total * 0.42f) {
      stretchDone = true;
      for (const Piece& p : stretchPieces(row, heading)) {
        out.push_back(p);
        along += p.length;
        heading += p.curvature * p.length * platform::kRad2Deg;
        x += std::sin(heading * platform::kDeg2Rad) * p.length;
      }
    }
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

struct Span {
  float from, to;
};

// The fences on the outside of the tight bends, the features of the calm straights (away from
// the start and the finish) and those of the signature stretch.
void placeFeatures(const LevelRow& row, const std::vector<Piece>& line, float total, LevelPlan& plan) {
  const float d = row.difficulty;
  const kit::Dice dice{row.seed ^ 0x5eedu};
  std::vector<Span> calms, stretch;
  float at = 0;
  for (const Piece& p : line) {
    if (p.calm) calms.push_back({at, at + p.length});
    if (p.stretch) stretch.push_back({at, at + p.length});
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
    const float kickerSize = dice.range(k, 2, 0.9f, 1.1f + 0.2f * d);
    if (c.to - c.from > jumpLength(kickerSize, true) + 8 && dice.chance(k, 1, 0.25f + 0.35f * d)) {
      // A kicker, its landing and the ease out of it on the straight.
      const float from = c.from + 4;
      plan.features.push_back({LevelFeature::Kind::Kicker, from, from + jumpLength(kickerSize, true), 0, kickerSize});
    } else if (dice.chance(k, 1, 0.45f + 0.35f * d)) {
      plan.features.push_back({LevelFeature::Kind::Jump, mid - 7, mid + 7, 0, dice.range(k, 2, 0.4f, 0.5f + 0.2f * d)});
    } else if (c.to - c.from >= 45 && dice.chance(k, 3, 0.45f + 0.5f * d)) {
      // Late in the straight, where a rider out of the bend before has settled on a line.
      plan.features.push_back({LevelFeature::Kind::RockGarden, c.from + 25, c.to - 3, dice.sign(k, 4), 0});
    }
  }
  // The signature stretch's own features.
  if (!stretch.empty()) {
    const float from = stretch.front().from, to = stretch.back().to;
    using K = LevelFeature::Kind;
    switch (row.stretch) {
      case LevelStretch::Meadow:
      case LevelStretch::Switchbacks:
        break;
      case LevelStretch::Lakeside:
        plan.features.push_back({K::Lake, from, to, dice.sign(90, 1), 0});
        break;
      case LevelStretch::ForestTunnel:
        plan.features.push_back({K::Tunnel, from, to, 0, 0});
        break;
      case LevelStretch::GorgeBridge:
        if (stretch.size() >= 2) plan.features.push_back({K::Bridge, stretch[1].from - 1, stretch[1].to + 1, 0, 0});
        break;
      case LevelStretch::Ridge:
        plan.features.push_back({K::Ridge, from, to, 0, 0});
        break;
      case LevelStretch::JumpLine:
        for (int j = 0; j < 3; ++j) {
          const float a = from + 4 + 56 * float(j), size = 1.05f + 0.1f * float(j);
          plan.features.push_back({K::Kicker, a, a + jumpLength(size, true), 0, size});
        }
        break;
      case LevelStretch::DropOffs:
        for (int j = 0; j < 3; ++j) {
          const float a = from + 6 + 40 * float(j);
          plan.features.push_back({K::Drop, a, a + jumpLength(1.0f, false), 0, 1.0f});
        }
        break;
      case LevelStretch::RockGarden:
        plan.features.push_back({K::TrackRocks, from + 10, to - 10, 0, 0});
        plan.features.push_back({K::RockGarden, from + 5, to - 5, 0, 0});
        break;
    }
  }
}

// The line itself, every kStep m: heading, height and the dirt's width and banking.
void traceLine(const LevelRow& row, const std::vector<Piece>& line, LevelPlan& plan) {
  const float d = row.difficulty;
  const float grade = 0.10f + 0.035f * d;
  float heading = 0, s = 0, y = 0;
  Vec3 p{0, 0, 0};
  plan.shape.step = kStep;
  plan.shape.smooth = false;
  for (const Piece& piece : line) {
    for (float u = 0; u < piece.length; u += kStep) {
      float extra = 0;
      for (const LevelFeature& f : plan.features) {
        if (f.kind == LevelFeature::Kind::Jump) extra += hump(s, (f.from + f.to) * 0.5f, f.to - f.from, f.size);
        if (f.kind == LevelFeature::Kind::Kicker || f.kind == LevelFeature::Kind::Drop)
          extra += jumpProfile(s - f.from, f.size, f.kind == LevelFeature::Kind::Kicker);
      }
      float width = lerp(5.8f, 4.3f, d) * row.width + 0.5f * kit::valueNoise(s * 0.02f, 3.5f, row.seed);
      // Kickers and drops are wide, their landings wider: a rider who leaves the lip a little
      // askew still comes down on dirt.
      for (const LevelFeature& f : plan.features)
        if ((f.kind == LevelFeature::Kind::Kicker || f.kind == LevelFeature::Kind::Drop) && s > f.from - 10 &&
            s < f.to + 10)
          width *= 1 + 0.8f * std::min(clamp((s - f.from + 10) / 14, 0, 1), clamp((f.to + 10 - s) / 14, 0, 1));
      // Berms: the curve's outside raised, more in the tighter ones.
      const float bank = piece.bank != 0 ? piece.bank : clamp(piece.curvature * 650, -13, 13);
      plan.shape.points.push_back({{p.x, y + extra, p.z}, width, bank});
      heading += piece.curvature * kStep;
      // The slope eases in the curves and steepens a little on the straights between.
      const float g = piece.grade >= 0 ? piece.grade
                                       : grade * (piece.curvature != 0 ? 0.8f : 1.1f) *
                                             (1 + 0.25f * kit::valueNoise(s * 0.01f, 7.5f, row.seed));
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
}

void placeCheckpoints(float total, LevelPlan& plan) {
  // Never on a jump, a bridge, a tunnel or rocks: the spawn must stand on even, open dirt.
  // Blocked stretches (with room to ride out of a landing) are merged into spans, and a
  // checkpoint that falls in one moves to its nearer end.
  std::vector<Span> blocked;
  for (const LevelFeature& f : plan.features)
    if (f.kind == LevelFeature::Kind::Jump || f.kind == LevelFeature::Kind::Kicker ||
        f.kind == LevelFeature::Kind::Drop || f.kind == LevelFeature::Kind::Bridge ||
        f.kind == LevelFeature::Kind::Tunnel || f.kind == LevelFeature::Kind::TrackRocks)
      blocked.push_back({f.from - 12, f.to + 25});
  std::sort(blocked.begin(), blocked.end(), [](const Span& x, const Span& y) { return x.from < y.from; });
  std::vector<Span> merged;
  for (const Span& b : blocked)
    if (!merged.empty() && b.from <= merged.back().to)
      merged.back().to = std::max(merged.back().to, b.to);
    else
      merged.push_back(b);
  for (float last = plan.runUp;;) {
    float place = last + kCheckpointEvery;
    if (place >= total - 120) break;
    for (const Span& b : merged)
      if (place > b.from && place < b.to) place = place - b.from < b.to - place && b.from - last > 200 ? b.from : b.to;
    plan.checkpoints.push_back(place);
    last = place;
  }
}

void markWaterAndGorge(LevelPlan& plan) {
  // The lake's water a little under the shore's lowest dirt; the gorge under the bridge's middle.
  for (LevelFeature& f : plan.features) {
    const auto point = [&](float along) {
      return plan.shape.points[std::min(plan.shape.points.size() - 1, size_t(std::max(0.0f, along) / kStep))].position;
    };
    if (f.kind == LevelFeature::Kind::Lake) {
      f.mark = 1e9f;
      for (float a = f.from; a <= f.to; a += kStep) f.mark = std::min(f.mark, point(a).y - 0.9f);
    }
    if (f.kind == LevelFeature::Kind::Bridge) f.mark = point((f.from + f.to) * 0.5f).z;
  }
}

}  // namespace

LevelPlan planLevel(const LevelRow& row) {
  LevelPlan plan;
  const float total = plan.runUp + row.length;
  const std::vector<Piece> line = pieces(row, total);
  placeFeatures(row, line, total, plan);
  traceLine(row, line, plan);
  plan.finishAt = total;
  placeCheckpoints(total, plan);
  markWaterAndGorge(plan);
  return plan;
}

}  // namespace scenes
