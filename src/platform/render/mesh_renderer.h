#pragma once
// Draws a mesh with a material at its node's pose.

#include <memory>

#include "platform/core/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace platform {

class MeshRenderer : public Component {
 public:
  MeshRenderer() = default;
  MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat)
      : mesh(std::move(m)), sharedMaterial_(std::move(mat)) {}

  std::shared_ptr<Mesh> mesh;
  bool castShadows = true;
  bool receiveShadows = true;
  // Drawn into the shadow map only, never into a view and never picked by a tap: a coarse
  // stand-in that casts the shadow of detailed parts which cast none of their own (a rider's
  // fingers and a wheel's spokes are below a shadow texel). It casts whatever castShadows says;
  // with a farMesh (static), only where the near mesh is drawn: stand-ins cast no shadow.
  bool shadowsOnly = false;
  // Static renderers never move after the scene starts; drawing merges those that share
  // a material into a few large meshes.
  bool isStatic = false;
  // A simpler stand-in (a forest's cards, a coarse rock) drawn instead of `mesh` where the
  // camera is `farDistance` m or more (horizontally) from the 16 m square of the ground that
  // holds a piece of it (a tree or a rock by its centre; a large mesh, a terrain, triangle by
  // triangle); 0 never. Static renderers only.
  std::shared_ptr<Mesh> farMesh;
  float farDistance = 0;
  std::shared_ptr<Material> farMaterial;  // the stand-in's (a card's), nullptr: the renderer's own
  // A still simpler stand-in (the ground at a quarter of the far one's samples, a forest's
  // cards beyond its coarse trees) drawn instead of farMesh from `farthestDistance` m on; used
  // only with a farMesh and beyond farDistance.
  std::shared_ptr<Mesh> farthestMesh;
  float farthestDistance = 0;
  std::shared_ptr<Material> farthestMaterial;  // nullptr: farMaterial

  // The material as shared with other renderers.
  const std::shared_ptr<Material>& sharedMaterial() const { return sharedMaterial_; }
  void setSharedMaterial(std::shared_ptr<Material> m) {
    sharedMaterial_ = std::move(m);
    ownsMaterial_ = false;
  }
  // This renderer's own material: on first use the shared one is copied so that changes
  // touch this renderer only. nullptr when the renderer has no material.
  Material* material();
  bool hasOwnMaterial() const { return ownsMaterial_; }

  // World-space bounds of the mesh at the node's current pose.
  Bounds worldBounds() const;

  const char* typeName() const override { return "MeshRenderer"; }
  void dump(nlohmann::json& out) const override;

 private:
  std::shared_ptr<Material> sharedMaterial_;
  bool ownsMaterial_ = false;
};

}  // namespace platform
