#pragma once
// Which of a frame's lamps light what: a backend lights each draw with only the lamps that
// reach it, and a static batch's squares with only the lamps that reach each square, so
// that most of a night's pixels run the lamp loop for one or two lamps, or none.

#include <cstdint>
#include <vector>

#include "platform/render/render_frame.h"

namespace platform {

// Bit k set where lamps[k] (of RenderFrame::kMaxLamps at most) reaches into `b`: the
// nearest point of the box lies within the lamp's range.
uint32_t lampsReaching(const std::vector<LightData>& lamps, const Bounds& b);

// A run of a batch's indices lit by the same lamps.
struct LampRun {
  uint32_t lamps;  // bits as lampsReaching
  DrawRanges::Range range;
};

// What a pass draws of item i (`parts`; every span where it is drawn whole), span by span
// in `spans` (the item's, in index order), as runs of spans reached by the same lamps. A set
// of lamps that reaches fewer than `minTriangles` of them lights its spans with the union of
// all the sets instead (a lamp adds nothing beyond its reach), which spares a draw.
// Consecutive spans of the same lamps join into one run; `out` is sorted by lamps, then by
// index, so that a backend draws each set of lamps with one call.
void lampRuns(const std::vector<MeshSpan>& spans, const DrawRanges& parts, uint32_t i,
              const std::vector<LightData>& lamps, uint32_t minTriangles, std::vector<LampRun>& out);

}  // namespace platform
