/*
 * Handles taps and small per-frame effects for menu objects. The view buttons play the click
 * sound, then pass four flags to the main camera's views; other taps show or hide nodes, quit, or
 * load the menu scene. Each component works alone and keeps its state in its own fields.
 */
#include "menus/menu_buttons.h"

#include "level/menu_views.h"
#include "level/scene_numbers.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "playerdata/presentation.h"

namespace menus {

namespace {

// The flags go to setViews in the order singleplayer, multiplayer, settings, shop; all false is
// the home view. Without a MenuViews only the sound plays.
void view(platform::Behaviour& button, bool s, bool m, bool st, bool sh) {
  playerdata::playSound(&button.node());
  if (auto* v = level::MenuViews::ofMainCamera(button.engine())) v->setViews(s, m, st, sh);
}

void show(platform::Node* n, bool active) {
  if (n) n->setActive(active);
}

}  // namespace

void settingss::onTap() { view(*this, false, false, true, false); }
void shopp::onTap() { view(*this, false, false, false, true); }
void backk::onTap() { view(*this, false, false, false, false); }

void exitt::onTap() {
  playerdata::playSound(&node());
  device().quit();
}

void onmouse::onTap() {
  // Erased before the load, so the menu scene starts on empty preferences.
  prefs().deleteAll();
  scenes().loadScene(level::kMainMenuScene);
}

void AskFirst::onTap() {
  playerdata::playSound(&node());
  show(Panel, true);
}

void buyuKucul::Ac() {
  show(Panel, true);
  show(box, true);
}

void buyuKucul::update() {
  auto* rect = node().getComponent<platform::RectTransform>();
  if (!rect) return;
  const float step = kRate * time().deltaTime();
  platform::Vec2& size = rect->sizeDelta;
  const float goal = buyu ? kLargest : kSmallest;
  size.x = platform::mathf::moveTowards(size.x, goal, step);
  size.y = platform::mathf::moveTowards(size.y, goal, step);
  // Width alone decides the turn, 1 unit before each goal: growth ends above 199, shrinking below
  // 160. At 60 frames per second a step is about 0.83 units.
  if (buyu && size.x > kLargest - 1)
    buyu = false;
  else if (!buyu && size.x < kSmallest + 1)
    buyu = true;
}

void kapat::Kapa() {
  show(Panel, false);
  show(box, false);
}

void campoos::start() {
  if (auto* cam = platform::Camera::main(engine()))
    node().setPosition(cam->node().position() + cam->node().forward() * 1.0f);
}

void izle::update() {
  if (izlenecek) node().setPosition(izlenecek->position());
}

void ComNoktasi::update() {
  if (!Com) return;
  if (auto* body = node().getComponent<platform::RigidBody>()) body->setCenterOfMass(Com->localPosition());
}

void teset::update() {
  if (input().getButtonDown("Jump")) scenes().loadScene(level::kMainMenuScene);
}

}  // namespace menus
