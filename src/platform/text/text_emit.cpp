#include "platform/text/text_emit.h"

#include <vector>

namespace platform {

int emitText(DrawList& list, const TextLayout& layout, const GlyphAtlas& atlas, const TextPlacement& where) {
  if (layout.atlasGeneration != atlas.generation()) return 0;
  const float inv = 1.0f / float(atlas.pageSize());
  std::vector<DrawBatch*> byPage(size_t(atlas.pageCount()), nullptr);
  int quads = 0;
  for (const auto& g : layout.glyphs) {
    if (g.slot.page < 0 || g.slot.page >= atlas.pageCount()) continue;
    DrawBatch*& b = byPage[size_t(g.slot.page)];
    if (!b) {
      b = &list.add();
      b->texture = &atlas.page(g.slot.page);
      b->world = where.world;
      b->model = where.model;
      b->order = where.order;
    }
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
