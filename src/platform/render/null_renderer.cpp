#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>



namespace platform {

namespace {

// Draws the OpenGL backend issues for a gathered frame; the null backend reports the same.
int sceneDrawCount(const RenderFrame& f) {
  int n = int(f.shadowCasters.size());
  for (const ViewData& v : f.views) n += int(v.visible.size()) + (v.clearMode == ClearMode::Sky ? 1 : 0);
  return n;
}

}  // namespace

void NullRenderer::drawScene(const RenderFrame& frame) {
  stats_.drawCalls = sceneDrawCount(frame);
  for (uint32_t i : frame.shadowCasters) stats_.triangles += frame.triangles(i, frame.shadowParts);
  for (const ViewData& v : frame.views)
    for (uint32_t i : v.visible) stats_.triangles += frame.triangles(i, v.parts);
}

void NullRenderer::drawOverlay(const RenderFrame& frame, const DrawList& list) {
  std::vector<const DrawBatch*> order;
  size_t worldCount = 0;
  overlayOrder(list, order, worldCount);
  // World batches need a view to be drawn in.
  for (size_t i = 0; i < worldCount;) {
    i = overlayRunEnd(order, i, worldCount);
    if (!frame.views.empty()) ++stats_.drawCalls;
  }
  for (size_t i = worldCount; i < order.size(); ++stats_.drawCalls) i = overlayRunEnd(order, i, order.size());
}

}  // namespace platform
