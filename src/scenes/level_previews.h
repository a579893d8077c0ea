#pragma once
// What the menu's level chooser shows of each level: a preview material and a price.

#include <memory>
#include <vector>

namespace platform {
class Material;
struct Image;
}  // namespace platform

namespace scenes {

// One preview per level (index 0 to 20): the level's sky by its weather, a shade apart from
// its neighbours of the same weather.
std::vector<std::shared_ptr<platform::Material>> levelPreviewMaterials();
// The same previews as pictures for UI images (the level-end chooser).
std::vector<std::shared_ptr<const platform::Image>> levelPreviewImages();
// The price of each level (index 0 to 20); the first level costs nothing.
std::vector<int> levelPrices();

}  // namespace scenes
