#pragma once
// How the renderer culls: frustum tests that tell wholly outside from wholly inside, what a
// view and the sun's shadow map see, the per-item flags the passes test, the distance of the
// squares that choose a detail level (see MeshSpan), and the flat copies of the static
// batches' spans culled span by span. Internal to the renderer's sources.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/horizon.h"
#include "platform/render/render_frame.h"

namespace platform::culling {

// Where bounds lie from a culling volume: surely wholly outside it, surely wholly inside it,
// or neither for sure.
enum class Cover { Out, Partly, In };

// Frustum planes (a, b, c, d with a·x + b·y + c·z + d >= 0 inside) from a view-projection
// matrix in OpenGL clip conventions.
struct Frustum {
  Vec4 planes[6];
  explicit Frustum(const Mat4& m) {
    auto row = [&](int r) { return Vec4{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto add = [](Vec4 a, Vec4 b, float s) { return Vec4{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w}; };
    planes[0] = add(r3, r0, 1);
    planes[1] = add(r3, r0, -1);
    planes[2] = add(r3, r1, 1);
    planes[3] = add(r3, r1, -1);
    planes[4] = add(r3, r2, 1);
    planes[5] = add(r3, r2, -1);
  }
  bool intersects(const Bounds& b) const {
    Vec3 c = b.center(), e = b.extents();
    for (const Vec4& p : planes) {
      float d = p.x * c.x + p.y * c.y + p.z * c.z + p.w;
      float r = e.x * std::fabs(p.x) + e.y * std::fabs(p.y) + e.z * std::fabs(p.z);
      if (d + r < 0) return false;
    }
    return true;
  }
  // The same test on the planes whose bits `mask` has set, for bounds within bounds that
  // cover() found inside the others.
  bool intersects(const Bounds& b, uint32_t mask) const {
    const Vec3 c = b.center(), e = b.extents();
    for (uint32_t bits = mask; bits; bits &= bits - 1) {
      const Vec4& p = planes[__builtin_ctz(bits)];
      float d = p.x * c.x + p.y * c.y + p.z * c.z + p.w;
      float r = e.x * std::fabs(p.x) + e.y * std::fabs(p.y) + e.z * std::fabs(p.z);
      if (d + r < 0) return false;
    }
    return true;
  }
  // Where bounds lie from the planes whose bits `mask` has set (the others being known to
  // hold all of them), leaving in `mask` the planes they may reach across. Out and In only
  // with a margin of 1e-4 of the sizes of the terms summed, far above their rounding:
  // whatever lies within bounds found Out fails intersects(), and whatever lies within them
  // passes it for each plane they are found inside.
  Cover cover(const Bounds& b, uint32_t& mask) const {
    const Vec3 c = b.center(), e = b.extents();
    uint32_t across = 0;
    for (uint32_t bits = mask; bits; bits &= bits - 1) {
      const int k = __builtin_ctz(bits);
      const Vec4& p = planes[k];
      const float ax = std::fabs(p.x), ay = std::fabs(p.y), az = std::fabs(p.z);
      const float d = p.x * c.x + p.y * c.y + p.z * c.z + p.w;
      const float r = e.x * ax + e.y * ay + e.z * az;
      const float margin = 1e-4f * (ax * (std::fabs(c.x) + e.x) + ay * (std::fabs(c.y) + e.y) +
                                    az * (std::fabs(c.z) + e.z) + std::fabs(p.w));
      if (d + r < -margin) return Cover::Out;
      if (d - r < margin) across |= 1u << k;
    }
    mask = across;
    return across ? Cover::Partly : Cover::In;
  }
};

// What the views see of an item's spans: what meets the view's frustum. Masks have a bit
// per plane of the frustum.
struct ViewSeen {
  static constexpr uint32_t kAll = 0x3f;
  const Frustum& frustum;
  const GroundHorizon& ground;  // what the ground hides from the view's eye
  bool operator()(const Bounds& b, uint32_t mask = kAll) const { return frustum.intersects(b, mask); }
  Cover cover(const Bounds& b, uint32_t& mask) const { return frustum.cover(b, mask); }
  bool mayHide() const { return ground.active(); }
  bool hides(const Bounds& b) const { return ground.hides(b); }
};

// What the shadow map draws of a caster: what lies in the map's box and casts its shadow
// into the first view. A caster's shadow falls within its bounds swept away from the sun
// across the map's depth (`sweep`); where that misses the view, no shadow of it is seen.
// Masks have a bit per plane of the map's box, then per plane of the view.
struct ShadowSeen {
  static constexpr uint32_t kAll = 0xfff;
  const Frustum& map;
  const Frustum& view;
  Vec3 sweep;
  Bounds swept(const Bounds& b) const {
    Bounds s = b;
    s.encapsulate(b.min + sweep);
    s.encapsulate(b.max + sweep);
    return s;
  }
  bool operator()(const Bounds& b, uint32_t mask = kAll) const {
    return map.intersects(b, mask & 0x3f) && ((mask >> 6) == 0 || view.intersects(swept(b), mask >> 6));
  }
  // Sweeping keeps what lies within b inside swept(b), so the two covers combine.
  Cover cover(const Bounds& b, uint32_t& mask) const {
    uint32_t m = mask & 0x3f, v = mask >> 6;
    if (map.cover(b, m) == Cover::Out) return Cover::Out;
    if (v && view.cover(swept(b), v) == Cover::Out) return Cover::Out;
    mask = m | v << 6;
    return mask ? Cover::Partly : Cover::In;
  }
  // The ground hides no shadow: a hidden caster may cast one into view.
  bool mayHide() const { return false; }
  bool hides(const Bounds&) const { return false; }
};

// The horizontal distance from `eye` to the squares x0..x1, z0..z1 of MeshSpan::kSquare m,
// squared: to their nearest point, and to the farthest corner of their rectangle. The nearest
// distance of each square within lies between the two, rounding included: the clamped
// coordinates are whole multiples of the side, and rounding keeps the order of what it rounds.
inline float squaresNear2(Vec3 eye, int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
  const float size = MeshSpan::kSquare;
  const float dx = std::clamp(eye.x, float(x0) * size, float(x1 + 1) * size) - eye.x,
              dz = std::clamp(eye.z, float(z0) * size, float(z1 + 1) * size) - eye.z;
  return dx * dx + dz * dz;
}
inline float squaresFar2(Vec3 eye, int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
  const float size = MeshSpan::kSquare;
  const float fx = std::max(std::fabs(eye.x - float(x0) * size), std::fabs(eye.x - float(x1 + 1) * size)),
              fz = std::max(std::fabs(eye.z - float(z0) * size), std::fabs(eye.z - float(z1 + 1) * size));
  return fx * fx + fz * fz;
}

// A square of an item that chooses its detail level by squares, seen from `eye`: at the
// item's level, from..to m (In), out of it with no square its triangles may reach in it
// (Out), or out of it near enough to the level's border that some of its spans may be drawn
// (Border).
enum class SquareLevel { In, Out, Border };
inline SquareLevel squareLevel(int32_t x, int32_t z, Vec3 eye, float from, float to) {
  const float d2 = squaresNear2(eye, x, z, x, z);
  if (d2 >= from * from && d2 < to * to) return SquareLevel::In;
  // The squares reached lie within two squares (2.83 sides) of this one.
  const float d = std::sqrt(d2), margin = 2.83f * MeshSpan::kSquare;
  return d + margin < from || d - margin >= to ? SquareLevel::Out : SquareLevel::Border;
}

// Whether a square that the triangles of a span of square (x, z) reach over its border
// (`reaches`, see MeshSpan) lies from..to m from `eye`, horizontally.
inline bool reachesInRange(int32_t x, int32_t z, uint32_t reaches, Vec3 eye, float from, float to) {
  for (uint32_t bits = reaches; bits;) {
    const int bit = __builtin_ctz(bits);
    bits &= bits - 1;
    const float d2 = squaresNear2(eye, x + bit % 5 - 2, z + bit / 5 - 2, x + bit % 5 - 2, z + bit / 5 - 2);
    if (d2 >= from * from && d2 < to * to) return true;
  }
  return false;
}

// What the per-item tests of the passes read of each of the frame's items, side by side:
// a DrawItem spans three cache lines, of which these take one.
struct ItemTest {
  static constexpr uint32_t kViewMerged = 1, kShadowOnly = 2, kCasts = 4, kShadowMerged = 8, kTransparent = 16,
                            kBySquare = 32,  // chooses its level square by squares (see MeshSpan)
      kSpans = 64;                           // culled span by span

  Bounds world, lod;
  float from, to;
  uint32_t flags;
  static ItemTest of(const DrawItem& it) {
    const bool bySquare = it.spans && !it.spans->empty() && it.spans->front().bySquare;
    return {it.worldBounds, it.lodBounds, it.drawFrom, it.drawTo,
            (it.viewMerged ? kViewMerged : 0) | (it.shadowOnly ? kShadowOnly : 0) | (it.castShadows ? kCasts : 0) |
                (it.shadowMerged ? kShadowMerged : 0) | (it.transparent ? kTransparent : 0) |
                (bySquare ? kBySquare : 0) | (it.spans ? kSpans : 0)};
  }
};

// Whether an item's detail level is the one drawn from `eye`: the nearest point of its
// lodBounds lies drawFrom..drawTo m (times `scale`) away. An item that chooses its level
// square by square (see MeshSpan) passes while any square of its lodBounds may be in range.
inline bool inRange(const ItemTest& it, Vec3 eye, float scale) {
  if (it.from <= 0 && it.to >= 1e30f) return true;
  const Bounds& b = it.lod;
  const Vec3 c{std::clamp(eye.x, b.min.x, b.max.x), std::clamp(eye.y, b.min.y, b.max.y),
               std::clamp(eye.z, b.min.z, b.max.z)};
  const float d = (c - eye).length();
  if (!(it.flags & ItemTest::kBySquare)) return d >= it.from * scale && d < it.to * scale;
  const float fx = std::max(std::fabs(eye.x - b.min.x), std::fabs(eye.x - b.max.x)),
              fz = std::max(std::fabs(eye.z - b.min.z), std::fabs(eye.z - b.max.z));
  return d < it.to * scale && std::sqrt(fx * fx + fz * fz) >= it.from * scale;
}

// Flat copies of the static batches' spans for culling, walked every frame for every batch
// in view: per item the bounds of all its spans and the squares it owns, per group of spans
// (a square of an item that chooses its level by squares, else up to kGroupSpans spans in
// a row) their bounds, so that what is wholly in view, or wholly at its level, is kept in one
// test and what is wholly out of view is dropped in one.
struct SpanCulls {
  static constexpr uint32_t kGroupSpans = 4;
  struct Span {
    Bounds bounds;
    uint32_t firstIndex, indexCount, reaches;
  };
  struct Group {
    Bounds bounds;
    int32_t x, z;  // the square, for an item that chooses its level by squares
    uint32_t firstSpan, spanCount;
    uint32_t firstIndex, indexCount;  // of all its spans, which follow one another
  };
  struct Item {
    Bounds bounds;
    uint32_t firstGroup = 0, groupCount = 0, spanCount = 0;
    bool bySquare = false;
    int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;  // the squares it owns (bySquare)
  };
  std::vector<Item> items;
  std::vector<Group> groups;
  std::vector<Span> spans;

  // Appends the next item's copy; `list` may be null (culled whole).
  void add(const std::vector<MeshSpan>* list) {
    Item& item = items.emplace_back();
    if (!list || list->empty()) return;
    item.bySquare = list->front().bySquare;
    item.firstGroup = uint32_t(groups.size());
    item.spanCount = uint32_t(list->size());
    item.bounds = list->front().bounds;
    item.x0 = item.x1 = list->front().squareX;
    item.z0 = item.z1 = list->front().squareZ;
    for (size_t k = 0; k < list->size(); ++k) {
      const MeshSpan& s = (*list)[k];
      const bool opens = item.bySquare ? s.squareSpans > 0 : k % kGroupSpans == 0;
      if (opens)
        groups.push_back({item.bySquare ? s.squareBounds : s.bounds, s.squareX, s.squareZ, uint32_t(spans.size()), 0,
                          s.firstIndex, 0});
      Group& g = groups.back();
      g.bounds.encapsulate(s.bounds.min);
      g.bounds.encapsulate(s.bounds.max);
      ++g.spanCount;
      g.indexCount += s.indexCount;
      spans.push_back({s.bounds, s.firstIndex, s.indexCount, s.reaches});
      item.bounds.encapsulate(s.bounds.min);
      item.bounds.encapsulate(s.bounds.max);
      item.x0 = std::min(item.x0, s.squareX);
      item.z0 = std::min(item.z0, s.squareZ);
      item.x1 = std::max(item.x1, s.squareX);
      item.z1 = std::max(item.z1, s.squareZ);
    }
    item.groupCount = uint32_t(groups.size()) - item.firstGroup;
  }
};

// Culls item i's spans (the copies in `culls.items[c]`) with `seen` and, for an item that
// chooses its detail level by squares, by their distance from `eye`; records what remains
// for item i in `into`; false when nothing does. An item without spans, or with every span
// kept, is drawn whole. A span stays when it is in view and, choosing its level by squares,
// its square is at the item's level or a square its triangles reach is.
template <class Seen>
inline bool cullSpans(const ItemTest& it, const SpanCulls& culls, size_t c, uint32_t i, const Seen& seen, DrawRanges& into,
               Vec3 eye, float scale) {
  const SpanCulls::Item& item = culls.items[c];
  if (!(it.flags & ItemTest::kSpans) || item.spanCount == 0) return true;
  const float from = it.from * scale, to = it.to * scale;
  const bool allAtLevel = !item.bySquare || (squaresNear2(eye, item.x0, item.z0, item.x1, item.z1) >= from * from &&
                                             squaresFar2(eye, item.x0, item.z0, item.x1, item.z1) < to * to);
  uint32_t mask = Seen::kAll;  // the planes the item's spans may reach across
  const Cover whole = seen.cover(item.bounds, mask);
  if (whole == Cover::Out) return false;
  if (whole == Cover::In && allAtLevel && !seen.mayHide()) return true;
  const size_t start = into.ranges.size();
  size_t kept = 0;
  for (uint32_t gi = item.firstGroup; gi < item.firstGroup + item.groupCount; ++gi) {
    const SpanCulls::Group& g = culls.groups[gi];
    // A square out of view, or too far from its level's range for any square it reaches to
    // be in it, keeps none of its spans; one at its level keeps those in view.
    SquareLevel level = SquareLevel::In;
    if (!allAtLevel) {
      level = squareLevel(g.x, g.z, eye, from, to);
      if (level == SquareLevel::Out) continue;
    }
    uint32_t across = mask;
    const Cover cover = whole == Cover::In ? Cover::In : seen.cover(g.bounds, across);
    if (cover == Cover::Out || (item.bySquare && cover == Cover::Partly && !seen(g.bounds, across))) continue;
    if (seen.mayHide() && seen.hides(g.bounds)) continue;  // behind the ground
    // Consecutive spans join into one range.
    auto keep = [&](uint32_t firstIndex, uint32_t indexCount) {
      if (into.ranges.size() > start && into.ranges.back().firstIndex + into.ranges.back().indexCount == firstIndex)
        into.ranges.back().indexCount += indexCount;
      else
        into.ranges.push_back({firstIndex, indexCount});
    };
    if (cover == Cover::In && level == SquareLevel::In) {
      kept += g.spanCount;
      keep(g.firstIndex, g.indexCount);
      continue;
    }
    for (uint32_t k = g.firstSpan; k < g.firstSpan + g.spanCount; ++k) {
      const SpanCulls::Span& s = culls.spans[k];
      if ((level != SquareLevel::In && !reachesInRange(g.x, g.z, s.reaches, eye, from, to)) ||
          (cover != Cover::In && !seen(s.bounds, across)))
        continue;
      ++kept;
      keep(s.firstIndex, s.indexCount);
    }
  }
  if (kept == item.spanCount) {
    into.ranges.resize(start);
    return true;
  }
  if (kept == 0) return false;
  into.first[i] = uint32_t(start);
  into.count[i] = uint32_t(into.ranges.size() - start);
  return true;
}


}  // namespace platform::culling
