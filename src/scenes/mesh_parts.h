#pragma once
// Shapes merged into one mesh per material and per moving node, in the coordinates of the
// node that draws them: how the bicycle and the rider are modelled (a few draws for many
// parts).

#include <memory>

#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace scenes {

struct Parts {
  using Vec3 = platform::Vec3;
  using Quat = platform::Quat;
  platform::Mesh mesh;
  Vec3 origin{};  // subtracted from every part: the drawing node's position in the model's space

  void add(const platform::Mesh& m, Vec3 at, Quat r = {}, Vec3 s = Vec3::one()) {
    mesh.append(m, platform::Mat4::trs(at - origin, r, s));
  }
  // Rings of each capsule end: the ends sit in joints and under gloves and shoes, where two
  // rings show the same round cap as more (a tube's triangles drawn twice a frame, with its
  // shadow, are more than a third of a level's).
  static constexpr int kEndRings = 2;
  // A round tube from a to b (capsule ends hide the joints).
  void tube(Vec3 a, Vec3 b, float radius, int segments = 10) {
    const Vec3 d = b - a;
    const float len = d.length();
    if (len < 1e-4f) return;
    add(*platform::Mesh::capsule(radius, len + 2 * radius, segments, kEndRings), (a + b) * 0.5f,
        Quat::fromToRotation(Vec3::up(), d));
  }
  // A limb: like a tube, with the cross-section scaled (x, z) for flat shapes.
  void limb(Vec3 a, Vec3 b, float radius, Vec3 scale, int segments = 12) {
    const Vec3 d = b - a;
    const float len = d.length();
    if (len < 1e-4f) return;
    add(*platform::Mesh::capsule(radius, len + 2 * radius, segments, kEndRings), (a + b) * 0.5f,
        Quat::fromToRotation(Vec3::up(), d), {scale.x, 1, scale.z});
  }
  // A disc about the x axis (wheel axles, the chainring).
  void discX(Vec3 at, float radius, float thickness, int segments = 24) {
    add(*platform::Mesh::cylinder(radius, thickness, segments), at, Quat::angleAxis(90, Vec3{0, 0, 1}));
  }
  // Draws what was added on a new child of `parent` and starts an empty mesh.
  platform::Node* attach(platform::Node& parent, const char* name, std::shared_ptr<platform::Material> material) {
    if (mesh.indices.empty()) return nullptr;
    platform::Node& n = parent.addChild(name);
    n.layer = parent.layer;
    n.addComponent<platform::MeshRenderer>(std::make_shared<platform::Mesh>(std::move(mesh)), std::move(material));
    mesh = platform::Mesh{};
    return &n;
  }
};

}  // namespace scenes
