/*
 * Builds props as small node trees: a root is set at a place taken from the track, or at a given
 * foot, and meshes, colliders and text hang from it in local coordinates. gate and sign both get
 * their text panel from board, and lampsAlong repeats lamp. Nothing is kept between calls except
 * what a Scatter is told. It checks its reserved zones when something is planted, so build these
 * props before adding trees and rocks.
 */
#include "scenes/kit/props.h"

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/text/text3d.h"
#include "scenes/kit/look.h"
#include "scenes/kit/scatter.h"
#include "scenes/kit/track.h"

namespace scenes::kit {

using platform::Color;
using platform::Mesh;
using platform::Node;
using platform::Vec3;

namespace {
const Color kMetal{0.20f, 0.21f, 0.23f};
const Color kWood{0.42f, 0.29f, 0.18f};
const Color kFace{0.95f, 0.93f, 0.86f};
const Color kSignInk{0.10f, 0.12f, 0.16f};
}  // namespace

Node& board(Node& parent, const char* name, const std::string& text, Vec3 at, Vec3 size, float em,
            std::shared_ptr<platform::Material> face, Color ink) {
  Node& b = parent.addChild(name);
  b.setLocalPosition(at);
  addMesh(b, Mesh::box(size), std::move(face), false);
  Node& t = b.addChild("text");
  // 1 cm in front of the face, so that the text and the box don't fight for the same depth: on a
  // 0.08 m thick banner it sits at z = -0.05.
  t.setLocalPosition({0, 0, -size.z * 0.5f - 0.01f});
  auto& tx = t.addComponent<platform::Text3D>();
  tx.text = text;
  tx.color = ink;
  // An em is fontSize × characterSize / 10 m.
  tx.fontSize = 16;
  // For an em of 0.5 m this gives 0.3125, and 16 × 0.3125 / 10 is 0.5 again.
  tx.characterSize = em * 10 / 16;
  tx.anchor = platform::TextAnchor::MiddleCenter;
  tx.alignment = platform::HAlign::Center;
  return b;
}

Node& gate(platform::Scene& scene, const Track& track, const std::string& name, float distance, const std::string& text,
           const GateStyle& style, Scatter* scatter) {
  const Place pl = track.place(distance, 0);
  const float postX = track.at(distance).width * 0.5f + style.clearance;
  Node& g = scene.createRoot(name);
  g.setPosition(pl.at);
  // Only the yaw follows the track, so the gate stays upright on a slope.
  g.setEulerAngles({0, pl.yaw, 0});
  auto post = lit(kMetal, 0.4f);
  constexpr float kPostRadius = 0.09f;  // m
  for (float x : {-postX, postX}) {
    // Each post stands on the surface under it: on a berm one foot is lower than the other.
    const float foot = track.surfaceHeight(distance, x) - pl.at.y, length = style.height - foot;
    Node& p = g.addChild("post");
    // The cylinder is centred on its node. With height 3.5 and a foot at -0.2, the length is 3.7
    // and the centre 1.65, so the top is at 3.5: both posts end level under the banner whatever
    // the ground does.
    p.setLocalPosition({x, foot + length / 2, 0});
    addMesh(p, Mesh::cylinder(kPostRadius, length, 10), post, false);
    auto& c = p.addComponent<platform::CapsuleCollider>();
    c.radius = kPostRadius;
    c.height = length;
    if (scatter) scatter->keepClear(track.place(distance, x).at, 1.5f);
  }
  if (style.trigger) {
    Node& v = g.addChild("volume");
    v.setLocalPosition({0, style.height / 2, 0});
    auto& box = v.addComponent<platform::BoxCollider>();
    box.isTrigger = true;
    // Spans the gap between the posts' inner faces: with postX at 2.3 m it is 4.42 m wide, and it
    // reaches 1 m before and behind the line.
    box.size = {2 * postX - 2 * kPostRadius, style.height, 2};
  }
  auto face = style.glow ? std::make_shared<platform::Material>(platform::shaders::Unlit, style.banner)
                         : lit(style.banner, 0.2f);
  // At the default height the banner covers 2.95 to 3.75 m, hiding the post tops; riders have the
  // lower figure as headroom. It has no collider.
  board(g, "banner", text, {0, style.height - 0.15f, 0}, {2 * postX + 0.2f, 0.8f, 0.08f}, 0.5f, std::move(face),
        style.ink);
  return g;
}

Node& sign(platform::Scene& scene, const Track& track, const std::string& name, float distance, float lateral,
           const std::string& text, float turn, Vec3 boardSize, float em, Scatter* scatter) {
  const Place pl = track.place(distance, lateral);
  Node& s = scene.createRoot(name);
  s.setPosition(pl.at);
  s.setEulerAngles({0, pl.yaw + turn, 0});
  constexpr float kPostHeight = 1.5f, kPostSide = 0.08f;  // m
  Node& post = s.addChild("post");
  // Set back so that the post's front, at z = -0.01, stays behind the default board's, at -0.025.
  // A board thinner than 2 cm would let the post show through.
  post.setLocalPosition({0, kPostHeight / 2, 0.03f});
  addMesh(post, Mesh::box({kPostSide, kPostHeight, kPostSide}), lit(kWood, 0.05f), false);
  post.addComponent<platform::BoxCollider>().size = {kPostSide, kPostHeight, kPostSide};
  board(s, "board", text, {0, kPostHeight - 0.05f, 0}, boardSize, em, lit(kFace, 0.1f), kSignInk);
  if (scatter) scatter->keepClear(pl.at, 1.5f);
  return s;
}

Node& lamp(platform::Scene& scene, const std::string& name, Vec3 foot, float height, float range, float intensity,
           Scatter* scatter) {
  // Post and light are separate roots: moving the returned node takes the light and bulb along but
  // leaves the post.
  Node& post = scene.createRoot(name + "Post");
  post.setPosition(foot + Vec3{0, height / 2, 0});
  addMesh(post, Mesh::cylinder(0.07f, height, 8), lit(kMetal, 0.5f), false);
  auto& c = post.addComponent<platform::CapsuleCollider>();
  c.radius = 0.07f;
  c.height = height;
  Node& l = scene.createRoot(name);
  l.setPosition(foot + Vec3{0, height, 0});
  auto& light = l.addComponent<platform::Light>();
  light.type = platform::LightType::Point;
  light.color = Color(1.0f, 0.78f, 0.45f);
  light.intensity = intensity;
  light.range = range;
  Node& bulb = l.addChild("bulb");
  // Unlit, because the light sits inside the sphere and would not brighten its outward-facing
  // surface.
  addMesh(bulb, Mesh::sphere(0.18f, 12, 8),
          std::make_shared<platform::Material>(platform::shaders::Unlit, Color(1.0f, 0.9f, 0.6f)), false);
  if (scatter) scatter->keepClear(foot, 1.5f);
  return l;
}

int lampsAlong(platform::Scene& scene, const Track& track, const std::string& name, float from, float to, float every,
               float lateral, bool alternate, const platform::Heightfield* ground, Scatter* scatter) {
  int n = 0;
  // The millimetre of slack keeps the last lamp when the summed steps overshoot `to` by rounding:
  // 0 to 60 every 20 gives four. A step of zero or less places none instead of looping forever.
  for (float d = from; d <= to + 1e-3f && every > 0; d += every) {
    // n still counts the lamps already placed, so the first stands on the side `lateral` gives and
    // the second opposite.
    const float side = alternate && n % 2 ? -1.0f : 1.0f;
    Vec3 foot = track.place(d, side * lateral).at;
    if (ground) foot.y = ground->heightAt(foot.x, foot.z);
    lamp(scene, name + std::to_string(++n), foot, 4, 18, 2.2f, scatter);
  }
  return n;
}

}  // namespace scenes::kit
