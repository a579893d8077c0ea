/*
 * Raw images and panels share one helper that adds a single-quad batch to the draw list, at the
 * order given by the context.
 */
#include "platform/ui/raw_image.h"

#include <nlohmann/json.hpp>

namespace platform {

namespace {
void fill(const Rect& r, UiDrawContext& ctx, const Image* tex, Color c, Vec4 uv) {
  if (c.a <= 0 || r.width <= 0 || r.height <= 0) return;
  DrawBatch& b = ctx.list.add();
  // A missing or empty image leaves the batch untextured, so the rect shows the plain colour.
  b.texture = tex && !tex->empty() ? tex : nullptr;
  b.order = ctx.order;
  // uv holds a corner and a size, while the quad takes two corners: {0.5, 0, 0.5, 1} spans u from
  // 0.5 to 1.
  b.addQuad(r.x, r.y, r.xMax(), r.yMax(), uv.x, uv.y, uv.x + uv.z, uv.y + uv.w, packColor(c));
}
}  // namespace

void RawImage::dump(nlohmann::json& out) const {
  out["color"] = {color.r, color.g, color.b, color.a};
  out["texture"] = texture ? nlohmann::json{texture->width, texture->height} : nlohmann::json(nullptr);
}

void RawImage::emit(const Rect& rect, UiDrawContext& ctx) { fill(rect, ctx, texture.get(), color, uvRect); }

void Panel::dump(nlohmann::json& out) const { out["color"] = {color.r, color.g, color.b, color.a}; }

void Panel::emit(const Rect& rect, UiDrawContext& ctx) { fill(rect, ctx, nullptr, color, {0, 0, 1, 1}); }

}  // namespace platform
