#include "scenes/level_previews.h"

#include "level/level_selection.h"
#include "level/scene_numbers.h"
#include "platform/render/image.h"
#include "platform/render/material.h"
#include "scenes/level_table.h"

namespace scenes {

using platform::Color;

std::vector<std::shared_ptr<platform::Material>> levelPreviewMaterials() {
  std::vector<std::shared_ptr<platform::Material>> out;
  for (int i = 0; i < level::kLevelCount; ++i) {
    Color c;
    switch (level::weatherOfLevel(i)) {
      case level::Weather::Sunny:
        c = {0.30f, 0.56f, 0.86f, 1};
        break;
      case level::Weather::Night:
        c = {0.08f, 0.10f, 0.24f, 1};
        break;
      case level::Weather::Rain:
        c = {0.36f, 0.42f, 0.48f, 1};
        break;
      case level::Weather::Snow:
        c = {0.78f, 0.84f, 0.92f, 1};
        break;
      case level::Weather::None:
        c = {0.3f, 0.3f, 0.3f, 1};
        break;
    }
    // Later levels a little deeper in tone.
    const float shade = 1.0f - 0.012f * float(i);
    out.push_back(std::make_shared<platform::Material>(platform::shaders::Unlit,
                                                       Color{c.r * shade, c.g * shade, c.b * shade, 1}));
  }
  return out;
}

std::vector<std::shared_ptr<const platform::Image>> levelPreviewImages() {
  std::vector<std::shared_ptr<const platform::Image>> out;
  for (const auto& m : levelPreviewMaterials()) {
    auto img = std::make_shared<platform::Image>();
    img->width = img->height = 4;
    const Color c = m->color();
    for (int i = 0; i < 16; ++i)
      for (float v : {c.r, c.g, c.b, 1.0f}) img->pixels.push_back(uint8_t(v * 255 + 0.5f));
    out.push_back(std::move(img));
  }
  return out;
}

std::vector<int> levelPrices() {
  std::vector<int> out;
  for (const LevelRow& row : levelTable()) out.push_back(row.price);
  return out;
}

}  // namespace scenes
