/*
 * Finds the menu's view interface by casting each component of the main camera, and returns the
 * first that implements it.
 */
#include "level/menu_views.h"

#include "platform/core/node.h"
#include "platform/render/camera.h"

namespace level {

MenuViews* MenuViews::ofMainCamera(const platform::Engine& engine) {
  platform::Camera* cam = platform::Camera::main(engine);
  if (!cam) return nullptr;
  for (const auto& c : cam->node().components())
    if (auto* v = dynamic_cast<MenuViews*>(c.get())) return v;
  return nullptr;
}

}  // namespace level
