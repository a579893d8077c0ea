/*
 * Copies a shared material the first time a caller asks to change it, places the mesh's bounds in
 * the world, and reports the renderer's state as JSON.
 */
#include "platform/render/mesh_renderer.h"

#include <nlohmann/json.hpp>

#include "platform/core/node.h"

namespace platform {

Material* MeshRenderer::material() {
  if (!sharedMaterial_) return nullptr;
  // Later calls return the same copy; setSharedMaterial() clears the flag, so the next call copies
  // again.
  if (!ownsMaterial_) {
    sharedMaterial_ = std::make_shared<Material>(*sharedMaterial_);
    ownsMaterial_ = true;
  }
  return sharedMaterial_.get();
}

Bounds MeshRenderer::worldBounds() const {
  Bounds local = mesh ? mesh->bounds() : Bounds{};
  return local.transformed(node().localToWorld());
}

void MeshRenderer::dump(nlohmann::json& out) const {
  if (sharedMaterial_) sharedMaterial_->dump(out["material"]);
  out["castShadows"] = castShadows;
  out["receiveShadows"] = receiveShadows;
  out["shadowsOnly"] = shadowsOnly;
  if (mesh) {
    out["vertices"] = mesh->vertexCount();
    out["triangles"] = mesh->triangleCount();
  }
}

}  // namespace platform
