#include "platform/render/lamp_runs.h"

#include <algorithm>
#include <utility>

namespace platform {

uint32_t lampsReaching(const std::vector<LightData>& lamps, const Bounds& b) {
  uint32_t mask = 0;
  for (size_t k = 0; k < lamps.size() && k < 32; ++k) {
    const LightData& l = lamps[k];
    const Vec3 c{std::clamp(l.position.x, b.min.x, b.max.x), std::clamp(l.position.y, b.min.y, b.max.y),
                 std::clamp(l.position.z, b.min.z, b.max.z)};
    if ((c - l.position).lengthSquared() < l.range * l.range) mask |= 1u << k;
  }
  return mask;
}

void lampRuns(const std::vector<MeshSpan>& spans, const DrawRanges& parts, uint32_t i,
              const std::vector<LightData>& lamps, uint32_t minTriangles, std::vector<LampRun>& out) {
  out.clear();
  // The spans that lie within [first, first + count): a kept range is made of whole spans.
  auto sortOut = [&](uint32_t first, uint32_t count) {
    auto k = std::lower_bound(spans.begin(), spans.end(), first,
                              [](const MeshSpan& s, uint32_t index) { return s.firstIndex < index; });
    for (; k != spans.end() && k->firstIndex < first + count; ++k)
      out.push_back({lampsReaching(lamps, k->bounds), {k->firstIndex, k->indexCount}});
  };
  if (parts.whole(i)) {
    if (!spans.empty()) {
      const uint32_t first = spans.front().firstIndex;
      sortOut(first, spans.back().firstIndex + spans.back().indexCount - first);
    }
  } else {
    for (uint32_t k = 0; k < parts.count[i]; ++k) {
      const DrawRanges::Range& r = parts.ranges[parts.first[i] + k];
      sortOut(r.firstIndex, r.indexCount);
    }
  }
  // A set of lamps that reaches fewer than minTriangles is not worth a draw of its own: its
  // spans are lit by the union of all the sets (a lamp out of a span's reach adds nothing there).
  std::vector<std::pair<uint32_t, uint32_t>> indices;  // lamps, indices they reach
  uint32_t all = 0;
  for (const LampRun& r : out) {
    all |= r.lamps;
    auto at = std::find_if(indices.begin(), indices.end(), [&](const auto& e) { return e.first == r.lamps; });
    if (at == indices.end())
      indices.emplace_back(r.lamps, r.range.indexCount);
    else
      at->second += r.range.indexCount;
  }
  for (const auto& [lampsOf, n] : indices)
    if (n < 3 * minTriangles)
      for (LampRun& r : out)
        if (r.lamps == lampsOf) r.lamps = all;
  // Consecutive spans of the same lamps join into one run.
  size_t kept = 0;
  for (size_t k = 0; k < out.size(); ++k) {
    if (kept > 0 && out[kept - 1].lamps == out[k].lamps &&
        out[kept - 1].range.firstIndex + out[kept - 1].range.indexCount == out[k].range.firstIndex)
      out[kept - 1].range.indexCount += out[k].range.indexCount;
    else
      out[kept++] = out[k];
  }
  out.resize(kept);
  std::stable_sort(out.begin(), out.end(), [](const LampRun& a, const LampRun& b) { return a.lamps < b.lamps; });
}

}  // namespace platform
