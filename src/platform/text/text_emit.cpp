#include "platform/text/text_emit.h"

#include <vector>

namespace platform {

int emitText(DrawList& list, const TextLayout& layout, const GlyphAtlas& atlas, const TextPlacement& where) {
  if (layout.atlasGeneration != atlas.generation()) return 0;
  const float inv = 1.0f / float(atlas.pageSize());
  // A batch per atlas page, held by its index in the list: a text whose glyphs span pages
  // adds a batch part-way, which may move the list's earlier batches.
  std::vector<int> byPage(size_t(atlas.pageCount()), -1);
  int quads = 0;
  for (const auto& g : layout.glyphs) {
    if (g.slot.page < 0 || g.slot.page >= atlas.pageCount()) continue;
    int& index = byPage[size_t(g.slot.page)];
    if (index < 0) {
      index = int(list.batches().size());
      DrawBatch& fresh = list.add();
      fresh.texture = &atlas.page(g.slot.page);
      fresh.world = where.world;
      fresh.model = where.model;
      fresh.order = where.order;
    }
    DrawBatch* b = &list.batch(size_t(index));
    const float u0 = float(g.slot.x) * inv, v0 = float(g.slot.y) * inv;
    const float u1 = float(g.slot.x + g.slot.w) * inv, v1 = float(g.slot.y + g.slot.h) * inv;
    if (where.world) {
      b->addQuad(g.x0 * where.scale, -g.y0 * where.scale, g.x1 * where.scale, -g.y1 * where.scale, u0, v0, u1, v1,
                 where.rgba);
    } else {
      b->addQuad(where.originX + g.x0 * where.scale, where.originY + g.y0 * where.scale,
                 where.originX + g.x1 * where.scale, where.originY + g.y1 * where.scale, u0, v0, u1, v1, where.rgba);
    }
    ++quads;
  }
  return quads;
}

}  // namespace platform
