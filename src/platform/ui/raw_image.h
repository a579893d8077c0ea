#pragma once
// A picture or a plain colour filling its node's rect: raw images (a texture, tinted) and
// panels (a background colour).

#include <memory>

#include "platform/core/math.h"
#include "platform/render/image.h"
#include "platform/ui/ui_graphic.h"

namespace platform {

class RawImage : public UiGraphic {
 public:
  // Drawn tinted by `color`; none: the rect is filled with `color`.
  std::shared_ptr<const Image> texture;
  Color color = Color::white();
  // Part of the texture shown: u, v of the top left and width, height (0..1).
  Vec4 uvRect{0, 0, 1, 1};

  const char* typeName() const override { return "RawImage"; }
  void dump(nlohmann::json& out) const override;
  void emit(const Rect& rect, UiDrawContext& ctx) override;
};

// A background: the usual engine's default panel is white at 39 % opacity.
class Panel : public UiGraphic {
 public:
  Color color{1, 1, 1, 100.0f / 255.0f};

  const char* typeName() const override { return "Panel"; }
  void dump(nlohmann::json& out) const override;
  void emit(const Rect& rect, UiDrawContext& ctx) override;
};

}  // namespace platform
