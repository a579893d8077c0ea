#include "platform/render/horizon.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

void HeightMinima::build(const Heightfield& hf) {
  levels.clear();
  if (hf.countX < 2 || hf.countZ < 2 || hf.heights.size() < size_t(hf.countX) * size_t(hf.countZ)) return;
  Level base;
  base.nx = (hf.countX + kBase - 2) / kBase;  // cells over countX - 1 intervals
  base.nz = (hf.countZ + kBase - 2) / kBase;
  base.low.resize(size_t(base.nx) * size_t(base.nz));
  for (int cz = 0; cz < base.nz; ++cz)
    for (int cx = 0; cx < base.nx; ++cx) {
      float low = std::numeric_limits<float>::infinity();
      for (int z = cz * kBase; z <= std::min(cz * kBase + kBase, hf.countZ - 1); ++z)
        for (int x = cx * kBase; x <= std::min(cx * kBase + kBase, hf.countX - 1); ++x)
          low = std::min(low, hf.heights[size_t(z) * size_t(hf.countX) + size_t(x)]);
      base.low[size_t(cz) * size_t(base.nx) + size_t(cx)] = low;
    }
  levels.push_back(std::move(base));
  while (levels.back().nx > 2 || levels.back().nz > 2) {
    const Level& child = levels.back();
    Level parent;
    parent.nx = (child.nx + 1) / 2;
    parent.nz = (child.nz + 1) / 2;
    parent.low.assign(size_t(parent.nx) * size_t(parent.nz), std::numeric_limits<float>::infinity());
    for (int cz = 0; cz < child.nz; ++cz)
      for (int cx = 0; cx < child.nx; ++cx) {
        float& p = parent.low[size_t(cz / 2) * size_t(parent.nx) + size_t(cx / 2)];
        p = std::min(p, child.low[size_t(cz) * size_t(child.nx) + size_t(cx)]);
      }
    levels.push_back(std::move(parent));
  }
}

float GroundHorizon::Frame::angle(float dx, float dz) const {
  // The "diamond angle" of (x, y) = (backward, leftward) components: monotonic in the true
  // angle, no trigonometry, and 0 (= 4) straight behind the camera.
  const float x = -(dx * fx + dz * fz), y = dx * fz - dz * fx;
  if (y >= 0) return x >= 0 ? y / (x + y) : 1 - x / (y - x);
  return x < 0 ? 2 - y / (-x - y) : 3 + x / (x - y);
}

namespace {

// Horizontal distances from (x, z) to the nearest and the farthest point of a rectangle.
void spanOf(float x, float z, float x0, float x1, float z0, float z1, float& nearest, float& farthest) {
  const float nx = std::max({x0 - x, 0.0f, x - x1}), nz = std::max({z0 - z, 0.0f, z - z1});
  const float fx = std::max(std::fabs(x0 - x), std::fabs(x1 - x)), fz = std::max(std::fabs(z0 - z), std::fabs(z1 - z));
  nearest = std::sqrt(nx * nx + nz * nz);
  farthest = std::sqrt(fx * fx + fz * fz);
}

}  // namespace

void GroundHorizon::build(const Heightfield& hf, const HeightMinima& lows, float drawnBelow, Vec3 eye,
                          const Mat4& viewProjection, float reach, float clearance) {
  // long: one sweep outwards from the eye, whose bands share the running horizon and the grid position
  bands_ = 0;
  eye_ = eye;
  if (lows.levels.empty() || !(reach > 0)) return;
  const float cellX = hf.cellX(), cellZ = hf.cellZ();
  const float gx = (eye.x - hf.origin.x) / cellX, gz = (eye.z - hf.origin.z) / cellZ;
  // Inside the footprint by a cell, so that every sight line starts over the ground.
  if (!(gx >= 1 && gz >= 1 && gx <= float(hf.countX - 2) && gz <= float(hf.countZ - 2))) return;
  // The ground under the eye: the bilinear height, give or take how far either diagonal of
  // the cell's triangles bends from it.
  const int sx = int(gx), sz = int(gz);
  const float twist =
      std::fabs(hf.sample(sx, sz) + hf.sample(sx + 1, sz + 1) - hf.sample(sx + 1, sz) - hf.sample(sx, sz + 1));
  if (!(eye.y > hf.heightAt(eye.x, eye.z) + 0.5f * twist + clearance)) return;

  // The directions the view can see: those of its far corners across the ground. A view
  // that looks so steeply down that a far corner lies behind the eye sees every way.
  const Mat4 toWorld = viewProjection.inverse();
  auto farPoint = [&](float x, float y) {
    const Vec4 p = toWorld * Vec4{x, y, 1, 1};
    return std::fabs(p.w) > 1e-12f ? Vec3{p.x / p.w, p.y / p.w, p.z / p.w} : Vec3{};
  };
  const Vec3 ahead = farPoint(0, 0) - eye;
  const float run = std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z);
  frame_ = run > 1e-6f ? Frame{ahead.x / run, ahead.z / run} : Frame{};
  float seenFrom = 0, seenTo = 4;
  {
    float lo = 4, hi = 0;
    bool everyWay = false;
    for (float x : {-1.0f, 1.0f})
      for (float y : {-1.0f, 1.0f}) {
        const Vec3 d = farPoint(x, y) - eye;
        if (d.x * frame_.fx + d.z * frame_.fz <= 0.05f * std::sqrt(d.x * d.x + d.z * d.z)) everyWay = true;
        const float a = frame_.angle(d.x, d.z);
        lo = std::min(lo, a);
        hi = std::max(hi, a);
      }
    if (!everyWay) {
      seenFrom = lo;
      seenTo = hi;
    }
  }
  // The same directions as two half-planes through the eye (outward normals across the
  // ground), to drop whole cells out of sight without measuring their angles.
  const bool wedge = seenTo - seenFrom < 2;
  float outLo[2] = {0, 0}, outHi[2] = {0, 0};
  if (wedge) {
    // The direction of pseudo-angle a (on the diamond |backward| + |leftward| = 1) in world
    // axes, and its normal turned away from the view's forward, which lies inside the wedge.
    auto edge = [&](float a, float* out) {
      float x, y;  // backward, leftward
      if (a < 1)
        x = 1 - a, y = a;
      else if (a < 2)
        x = 1 - a, y = 2 - a;
      else if (a < 3)
        x = a - 3, y = 2 - a;
      else
        x = a - 3, y = a - 4;
      const float dx = -x * frame_.fx + y * frame_.fz, dz = -x * frame_.fz - y * frame_.fx;
      const float flip = -dz * frame_.fx + dx * frame_.fz > 0 ? -1.0f : 1.0f;
      out[0] = -dz * flip;
      out[1] = dx * flip;
    };
    edge(seenFrom, outLo);
    edge(seenTo, outHi);
  }
  auto outOfSight = [&](float x0, float x1, float z0, float z1) {
    if (!wedge) return false;
    bool lo = true, hi = true;
    for (float x : {x0, x1})
      for (float z : {z0, z1}) {
        const float dx = x - eye.x, dz = z - eye.z;
        lo = lo && dx * outLo[0] + dz * outLo[1] > 0;
        hi = hi && dx * outHi[0] + dz * outHi[1] > 0;
      }
    return lo || hi;
  };
  constexpr float kStep = 4.0f / float(kColumns);
  const int firstColumn = std::max(0, int(std::floor(seenFrom / kStep)) - 1);
  const int lastColumn = std::min(kColumns - 1, int(std::ceil(seenTo / kStep)) + 1);

  bands_ = std::clamp(int(std::ceil(reach / kBand)) + 1, 2, kMaxBands);
  horizon_.assign(size_t(bands_) * size_t(kColumns), -std::numeric_limits<float>::infinity());
  std::vector<Cell>& stack = stack_;
  stack.clear();
  const int top = int(lows.levels.size()) - 1;
  for (int z = 0; z < lows.levels[size_t(top)].nz; ++z)
    for (int x = 0; x < lows.levels[size_t(top)].nx; ++x) stack.push_back({top, x, z});
  const float endX = hf.origin.x + hf.sizeX, endZ = hf.origin.z + hf.sizeZ;
  // Lays the floor of rectangle [x0, x1] x [z0, z1] at height `low` over the heightfield into
  // the columns its directions cover whole, but for those in [skipFrom, skipTo] (laid already,
  // tighter), which it then sets to its own.
  const auto lay = [&](float x0, float x1, float z0, float z1, float low, float nearest, float farthest, int& skipFrom,
                       int& skipTo) {
    const int band = int(std::ceil(farthest / kBand));
    if (band >= bands_) return;
    float lo = 4, hi = 0;
    for (float x : {x0, x1})
      for (float z : {z0, z1}) {
        const float a = frame_.angle(x - eye.x, z - eye.z);
        lo = std::min(lo, a);
        hi = std::max(hi, a);
      }
    if (hi - lo >= 2 || hi < seenFrom || lo > seenTo) return;  // across the seam, or out of sight
    // Every sight line in the floor's directions crosses it, at its lowest height; the crossing
    // rises highest at the near side when the floor lies below the eye, at the far side when
    // above: the lower bound of the two is the floor's elevation in all of them.
    const float rise = hf.origin.y + low - drawnBelow - eye.y;
    const float elevation = rise / (rise < 0 ? nearest : farthest);
    const int from = std::max(firstColumn, int(std::ceil(lo / kStep + 1e-4f)));
    const int to = std::min(lastColumn, int(std::floor(hi / kStep - 1e-4f)) - 1);
    float* row = horizon_.data() + size_t(band) * size_t(kColumns);
    for (int k = from; k <= to; ++k)
      if (k < skipFrom || k > skipTo) row[k] = std::max(row[k], elevation);
    skipFrom = from;
    skipTo = to;
  };
  while (!stack.empty()) {
    const Cell c = stack.back();
    stack.pop_back();
    const HeightMinima::Level& level = lows.levels[size_t(c.level)];
    const float samples = float(HeightMinima::kBase << c.level);
    const float x0 = hf.origin.x + float(c.x) * samples * cellX, z0 = hf.origin.z + float(c.z) * samples * cellZ;
    const float x1 = std::min(x0 + samples * cellX, endX), z1 = std::min(z0 + samples * cellZ, endZ);
    float nearest = 0, farthest = 0;
    spanOf(eye.x, eye.z, x0, x1, z0, z1, nearest, farthest);
    if (nearest > reach || outOfSight(x0, x1, z0, z1)) continue;
    if (c.level > 0 && nearest < kCellsAway * std::max(x1 - x0, z1 - z0)) {
      const HeightMinima::Level& finer = lows.levels[size_t(c.level - 1)];
      for (int dz = 0; dz < 2; ++dz)
        for (int dx = 0; dx < 2; ++dx)
          if (2 * c.x + dx < finer.nx && 2 * c.z + dz < finer.nz)
            stack.push_back({c.level - 1, 2 * c.x + dx, 2 * c.z + dz});
      continue;
    }
    if (nearest <= 0) continue;  // the cell under the eye
    // The cell at its lowest, and with its neighbours along +x and +z as one block of 2 x 2
    // cells at their lowest: blocks overlap, so that a column of directions across the border
    // of two cells, which neither covers whole, lies whole in a block.
    const auto lowAt = [&](int x, int z) {
      return x < level.nx && z < level.nz ? level.low[size_t(z) * size_t(level.nx) + size_t(x)]
                                          : std::numeric_limits<float>::infinity();
    };
    const float low = lowAt(c.x, c.z);
    const float blockLow = std::min({low, lowAt(c.x + 1, c.z), lowAt(c.x, c.z + 1), lowAt(c.x + 1, c.z + 1)});
    int coveredFrom = 0, coveredTo = -1;
    lay(x0, x1, z0, z1, low, nearest, farthest, coveredFrom, coveredTo);
    const float bx1 = std::min(x1 + samples * cellX, endX), bz1 = std::min(z1 + samples * cellZ, endZ);
    spanOf(eye.x, eye.z, x0, bx1, z0, bz1, nearest, farthest);
    if (nearest > 0) lay(x0, bx1, z0, bz1, blockLow, nearest, farthest, coveredFrom, coveredTo);
  }
  // A band's horizon takes in every nearer one's; its highest point answers most boxes at once.
  highest_.assign(size_t(bands_), -std::numeric_limits<float>::infinity());
  for (int b = 0; b < bands_; ++b) {
    float* row = horizon_.data() + size_t(b) * size_t(kColumns);
    if (b > 0) {
      const float* nearer = row - kColumns;
      for (int k = firstColumn; k <= lastColumn; ++k) row[k] = std::max(row[k], nearer[k]);
    }
    for (int k = firstColumn; k <= lastColumn; ++k) highest_[size_t(b)] = std::max(highest_[size_t(b)], row[k]);
  }
}

bool GroundHorizon::hides(const Bounds& box) const {
  if (bands_ == 0) return false;
  float nearest = 0, farthest = 0;
  spanOf(eye_.x, eye_.z, box.min.x, box.max.x, box.min.z, box.max.z, nearest, farthest);
  if (!(nearest > 0)) return false;
  const int band = std::min(int(nearest / kBand), bands_ - 1);
  const float rise = box.max.y - eye_.y;
  // The box's highest elevation: its top at its nearest when above the eye, else at its farthest.
  const float elevation = rise / (rise >= 0 ? nearest : farthest);
  if (!(elevation + 1e-5f < highest_[size_t(band)])) return false;
  float lo = 4, hi = 0;
  for (float x : {box.min.x, box.max.x})
    for (float z : {box.min.z, box.max.z}) {
      const float a = frame_.angle(x - eye_.x, z - eye_.z);
      lo = std::min(lo, a);
      hi = std::max(hi, a);
    }
  if (hi - lo >= 2) return false;
  constexpr float kStep = 4.0f / float(kColumns);
  const int from = std::max(0, int(std::floor(lo / kStep))), to = std::min(kColumns - 1, int(std::floor(hi / kStep)));
  const float* row = horizon_.data() + size_t(band) * size_t(kColumns);
  for (int k = from; k <= to; ++k)
    if (!(row[k] > elevation + 1e-5f)) return false;
  return true;
}

}  // namespace platform
