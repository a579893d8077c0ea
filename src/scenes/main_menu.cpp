#include "scenes/main_menu.h"

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/pressable_control.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_text.h"
#include "playerdata/item_loader.h"
#include "scenes/adverts.h"
#include "scenes/showcase.h"

namespace scenes {

using namespace platform;

namespace {

Node& uiNode(Node& parent, const char* name, Vec2 anchor, Vec2 position, Vec2 size) {
  Node& n = parent.addChild(name);
  n.layer = layers::UI;
  n.addComponent<RectTransform>().place(anchor, position, size);
  return n;
}

UIText& text(Node& n, const char* s, int size, Color c) {
  auto& t = n.addComponent<UIText>();
  t.text = s;
  t.fontSize = size;
  t.color = c;
  t.alignment = TextAnchor::MiddleCenter;
  t.raycastTarget = false;
  return t;
}

}  // namespace

void buildMainMenu(Scene& scene) {
  // The localisation loader comes first so that the first-launch values are in place
  // before any other creation-time reader of the menu runs.
  Node& loader = scene.createRoot("Language");
  auto& items = loader.addComponent<playerdata::ItemLoader>();
  items.menu = true;

  Node& panel = scene.createRoot("LaunchPanel");
  panel.setActive(false);
  items.Panel = &panel;

  // Until the menu's places exist: the mountainside for a backdrop, the title, and one way
  // into riding.
  ShowcaseOptions backdrop;
  backdrop.texts = false;
  backdrop.ui = false;
  buildShowcase(scene, backdrop);

  Node& canvas = scene.createRoot("MenuCanvas");
  canvas.tag = "canvas";
  canvas.layer = layers::UI;
  canvas.addComponent<Canvas>();
  canvas.addComponent<RectTransform>().stretch();

  Node& title = uiNode(canvas, "Title", {0.5f, 0.2f}, {0, 0}, {900, 140});
  text(title, "TRELVAN", 112, {1, 1, 1, 0.95f});

  Node& ride = uiNode(canvas, "RideTestTrack", {0.5f, 0.78f}, {0, 0}, {520, 96});
  ride.addComponent<Panel>().color = {0.10f, 0.34f, 0.14f, 0.82f};
  text(uiNode(ride, "caption", {0.5f, 0.5f}, {0, 0}, {520, 96}), "Ride the test track  \u23CE", 40, Color::white());
  auto& button = ride.addComponent<PressableControl>();
  button.keys = {Key::Return};
  Engine* engine = &scene.engine();
  button.bind([engine] {
    if (auto index = engine->scenes().resolve("test-track")) engine->scenes().loadScene(*index);
  });

  addRateAndPolicy(canvas);
  // The run's one advert manager: kept from the first menu, each later menu's copy goes.
  addAdvertManager(scene);
}

}  // namespace scenes
