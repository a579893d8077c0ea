#include "scenes/menu_parts.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/terrain.h"
#include "platform/text/text3d.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_text.h"

namespace scenes::menu {

using namespace platform;

Kit::Kit()
    : plate(std::make_shared<Material>(shaders::Unlit, Color{0.07f, 0.10f, 0.16f, 1})),
      board(std::make_shared<Material>(shaders::Unlit, Color{0.02f, 0.04f, 0.08f, 1})),
      highlight(std::make_shared<Material>(shaders::Unlit, kGold)),
      lock(std::make_shared<Material>(shaders::Unlit, Color{0.05f, 0.05f, 0.07f, 1})),
      coin(std::make_shared<Material>(shaders::Unlit, kGold)) {}

// A 3D text of `em` metres, centred on its node.
Text3D& text3d(Node& n, const std::string& s, float em, Color c, TextAnchor anchor) {
  auto& t = n.addComponent<Text3D>();
  t.text = s;
  t.color = c;
  t.fontSize = 32;
  t.characterSize = em * 10 / 32;  // an em is fontSize × characterSize / 10 m
  t.anchor = anchor;
  t.alignment = horizontalOf(anchor);
  return t;
}

Node& label(Node& parent, const std::string& name, const std::string& s, Vec2 at, float em, Color c,
            TextAnchor anchor) {
  Node& n = parent.addChild(name);
  n.setLocalPosition({at.x, at.y, -0.06f});
  text3d(n, s, em, c, anchor);
  return n;
}

// A gold coin of `radius` m facing the viewer: the money's sign beside a price or a balance.
void coin(Kit& kit, Node& parent, Vec2 at, float radius) {
  Node& c = parent.addChild("coin");
  c.setLocalPosition({at.x, at.y, 0});
  c.setLocalEulerAngles({90, 0, 0});
  c.addComponent<MeshRenderer>(Mesh::cylinder(radius, radius * 0.3f, 20), kit.coin).castShadows = false;
}

// A dark see-through veil `depth` local units behind a panel's node, `size` across: it dims
// the menu behind the panel and takes the taps meant for the buttons there.
Node& addVeil(Node& panel, float depth, Vec2 size) {
  Node& veil = panel.addChild("box");
  veil.setLocalPosition({0, 0, depth});
  auto dim = std::make_shared<Material>(shaders::Unlit, Color{0.01f, 0.02f, 0.04f, 0.6f});
  veil.addComponent<MeshRenderer>(Mesh::box({size.x, size.y, 0.01f}), dim).castShadows = false;
  auto& shield = veil.addComponent<BoxCollider>();
  shield.isTrigger = true;
  shield.size = {size.x, size.y, 0.01f};
  return veil;
}

// A tappable 3D button: its caption, a plate behind it, a tap area (a trigger box) and its
// click. Its behaviour is the caller's.
Node& button(Kit& kit, Node& parent, const std::string& name, const std::string& caption, Vec2 at, Vec2 size, float em,
             Color c) {
  Node& n = parent.addChild(name);
  n.setLocalPosition({at.x, at.y, -0.06f});
  text3d(n, caption, em, c);
  auto& box = n.addComponent<BoxCollider>();
  box.isTrigger = true;
  box.size = {size.x, size.y, 0.06f};
  auto& click = n.addComponent<AudioSource>();
  click.clip = kit.click;
  click.playOnAwake = false;
  Node& plate = n.addChild("plate");
  plate.setLocalPosition({0, 0, 0.03f});
  auto& r = plate.addComponent<MeshRenderer>(Mesh::box({size.x, size.y, 0.02f}), kit.plate);
  r.castShadows = false;
  return n;
}

// A station: a dark board standing square to the camera's view of it, `size` m, with its
// contents in its own frame (x right, y up, −z towards the viewer).
void questionBoard(Kit& kit, Node& question, Vec2 size) {
  Node& b = question.addChild("board");
  b.setLocalPosition({0, 0, 0.05f});
  b.addComponent<MeshRenderer>(Mesh::box({size.x, size.y, 0.04f}), kit.lock).castShadows = false;
  auto& shield = b.addComponent<BoxCollider>();
  shield.isTrigger = true;
  shield.size = {size.x, size.y, 0.04f};
}

Node& station(Kit& kit, Scene& scene, const std::string& name, Vec3 centre, Vec3 viewFrom, Vec2 size) {
  Node& s = scene.createRoot(name);
  s.setPosition(centre);
  s.setRotation(Quat::lookRotation(centre - viewFrom));
  Node& b = s.addChild("board");
  b.setLocalPosition({0, 0, 0.05f});
  auto& r = b.addComponent<MeshRenderer>(Mesh::box({size.x, size.y, 0.04f}), kit.board);
  r.castShadows = false;
  return s;
}

View viewAt(Vec3 home, float yawDegrees, float eyeOut, float boardOut, float rise) {
  const float a = yawDegrees * 3.14159265f / 180;
  const Vec3 dir{std::sin(a), 0, std::cos(a)};
  return {home + dir * eyeOut, home + dir * boardOut + Vec3{0, rise, 0}};
}

// The ground under a world point, or `fallback` away from the terrain.
float groundAt(const Scene& scene, Vec3 p, float fallback) {
  const Node* t = scene.find("Terrain");
  const Terrain* terrain = t ? t->getComponent<Terrain>() : nullptr;
  if (!terrain || !terrain->heightfield) return fallback;
  const Vec3 local = t->inverseTransformPoint(p);
  return t->transformPoint({local.x, terrain->heightfield->heightAt(local.x, local.z), local.z}).y;
}

// Lifts a station's view clear of the ground: the board's lower edge `clearance` m above the
// ground under it (at both corners and the middle: the slope may rise across the board) and
// the eye at least a rider's height above its own ground, level with the board or above.
View clearOfGround(const Scene& scene, View v, Vec2 board, float clearance) {
  const Vec3 right = platform::cross(Vec3::up(), v.centre - v.eye).normalized();
  float ground = -1e9f;
  for (float across : {-0.5f, 0.0f, 0.5f})
    ground = std::max(ground, groundAt(scene, v.centre + right * (across * board.x), -1e9f));
  v.centre.y = std::max(v.centre.y, ground + board.y * 0.5f + clearance);
  v.eye.y = std::max({v.eye.y, groundAt(scene, v.eye, -1e9f) + 1.8f, v.centre.y - 0.3f});
  return v;
}

// A box `size` m whose front face (−z) lies `depth` m behind its node's origin: a picture
// behind the node's own 3D text.
namespace {

std::shared_ptr<Mesh> boxBehind(Vec3 size, float depth) {
  auto m = Mesh::box(size);
  for (Vec3& p : m->positions) p.z += depth + size.z * 0.5f;
  return m;
}

}  // namespace

// boxBehind with the picture's uvs on the face towards the viewer: u from left to right, v
// from the top row down.
std::shared_ptr<Mesh> previewPlate(Vec3 size, float depth) {
  auto m = boxBehind(size, depth);
  for (size_t i = 0; i < m->positions.size(); ++i)
    m->uvs[i] = {m->positions[i].x / size.x + 0.5f, 0.5f - m->positions[i].y / size.y};
  return m;
}

Node& uiNode(Node& parent, const char* name, Vec2 anchor, Vec2 position, Vec2 size) {
  Node& n = parent.addChild(name);
  n.layer = layers::UI;
  n.addComponent<RectTransform>().place(anchor, position, size);
  return n;
}

UIText& uiText(Node& n, const std::string& s, int size, Color c) {
  auto& t = n.addComponent<UIText>();
  t.text = s;
  t.fontSize = size;
  t.color = c;
  t.alignment = TextAnchor::MiddleCenter;
  t.raycastTarget = false;
  return t;
}

}  // namespace scenes::menu
