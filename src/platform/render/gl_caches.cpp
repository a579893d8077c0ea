/*
 * Repoints a job's items at private copies of their materials and images, one per distinct
 * material, then drops long-unused image copies.
 */
#include "platform/render/gl_caches.h"

#include "platform/render/drawing_thread.h"

namespace platform::gl {

void GlCaches::snapshotMaterials(Job& job) {
  std::unordered_map<const Material*, const Material*> copies;
  for (DrawItem& it : job.frame.items) {
    if (!it.material) continue;
    auto [at, fresh] = copies.try_emplace(it.material, nullptr);
    if (fresh) {
      auto copy = std::make_unique<Material>(*it.material);
      for (const auto& [name, img] : it.material->textures())
        if (img) copy->setTexture(name, snapshot(img, job.images));
      // Taken before the move below, which hands over ownership but leaves the copy at its
      // address.
      at->second = copy.get();
      job.materials.push_back(std::move(copy));
    }
    it.material = at->second;
  }
  // An image last used at 100 goes at 300, not 240; jobs holding its copy keep it alive.
  if (prepared % 60 == 0)
    for (auto it = imageSnaps.begin(); it != imageSnaps.end();)
      it = prepared - it->second.lastUsed > kEvictAfterFrames ? imageSnaps.erase(it) : std::next(it);
}

}  // namespace platform::gl
