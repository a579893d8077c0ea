#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>



namespace platform {

void Renderer::overlayOrder(const DrawList& list, std::vector<const DrawBatch*>& out, size_t& worldCount) {
  out.clear();
  for (const DrawBatch& b : list.batches())
    if (b.world && !b.indices.empty() && !b.vertices.empty()) out.push_back(&b);
  worldCount = out.size();
  for (const DrawBatch& b : list.batches())
    if (!b.world && !b.indices.empty() && !b.vertices.empty()) out.push_back(&b);
  std::stable_sort(out.begin() + std::ptrdiff_t(worldCount), out.end(),
                   [](const DrawBatch* a, const DrawBatch* b) { return a->order < b->order; });
  // A screen batch that covers none of the batches drawn since the last one with its texture
  // and matrix moves up behind that one, into its draw: where no two of them cover the same
  // pixel, their order does not show. A HUD of buttons, each a disc, an icon and a label,
  // takes a draw per texture instead of three per button.
  struct Rect {
    float x0, y0, x1, y1;
  };
  auto rectOf = [](const DrawBatch& b) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const DrawVertex& v : b.vertices) {
      x0 = std::min(x0, v.x);
      y0 = std::min(y0, v.y);
      x1 = std::max(x1, v.x);
      y1 = std::max(y1, v.y);
    }
    Rect r{1e30f, 1e30f, -1e30f, -1e30f};
    for (int k = 0; k < 4; ++k) {
      const Vec3 p = b.model.transformPoint({k & 1 ? x1 : x0, k & 2 ? y1 : y0, 0});
      r = {std::min(r.x0, p.x), std::min(r.y0, p.y), std::max(r.x1, p.x), std::max(r.y1, p.y)};
    }
    return r;
  };
  auto meet = [](const Rect& a, const Rect& b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1; };
  static thread_local std::vector<const DrawBatch*> placed;
  static thread_local std::vector<Rect> rects;
  placed.clear();
  rects.clear();
  for (size_t i = worldCount; i < out.size(); ++i) {
    const DrawBatch* b = out[i];
    const Rect r = rectOf(*b);
    const Image* texture = overlayTexture(*b);
    size_t at = placed.size();
    if (texture)
      for (size_t k = placed.size(); k > 0; --k) {
        const DrawBatch& p = *placed[k - 1];
        if (overlayTexture(p) == texture && p.model == b->model) {
          at = k;
          break;
        }
        if (meet(rects[k - 1], r)) break;
      }
    placed.insert(placed.begin() + std::ptrdiff_t(at), b);
    rects.insert(rects.begin() + std::ptrdiff_t(at), r);
  }
  std::copy(placed.begin(), placed.end(), out.begin() + std::ptrdiff_t(worldCount));
}

// The triangles of a draw are blended in their order, so consecutive batches drawn as one
// look as drawn one by one. A world batch's vertices are moved by its matrix as they go up
// (see GlRenderer::drawOverlay): world batches of any matrices share a draw.
size_t Renderer::overlayRunEnd(const std::vector<const DrawBatch*>& order, size_t from, size_t to) {
  const DrawBatch& first = *order[from];
  const Image* texture = overlayTexture(first);
  size_t end = from + 1;
  for (; end < to; ++end) {
    const DrawBatch& b = *order[end];
    const Image* t = overlayTexture(b);
    if (b.world != first.world || (!b.world && !(b.model == first.model)) || (t && texture && t != texture)) break;
    if (t) texture = t;
  }
  return end;
}

}  // namespace platform
