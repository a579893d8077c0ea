#include "scenes/garage_station.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "garage/rider_choice.h"
#include "garage/row_caption.h"
#include "garage/wallet.h"
#include "menus/camera_menu.h"
#include "menus/menu_buttons.h"
#include "menus/menu_keys.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/text/text3d.h"
#include "playerdata/pref_keys.h"
#include "riding/kelbo_test.h"
#include "scenes/bicycle.h"
#include "scenes/bike_colours.h"
#include "scenes/menu_parts.h"
#include "scenes/rider_table.h"

namespace scenes {

using namespace platform;
using namespace menu;

namespace {

// The garage's two rows, each under its caption: the arrows with the price tag between them,
// and the buy button below.
struct Row {
  Node *caption, *prev, *next, *tag, *price, *buy;
};

// The garage being built, with what it hangs on: the camera's mover and the menu's keys.
struct GarageBuilder {
  Scene& scene;
  Kit& kit;
  menus::CameraMenu& cam;
  menus::MenuKeys& keys;
  Vec3 home;
  float homeYaw;

  // The garage: a bicycle and its rider on a stand of their own, seen side on, and the rows
  // that dress them.
  void garageStation() {
    View garageView = viewAt(home, homeYaw - 150, 2.5f, 6.6f);
    const Vec3 toStand = (garageView.centre - garageView.eye).normalized();
    const Vec3 viewRight = platform::cross(Vec3::up(), toStand).normalized();
    Node& bikeNode = parkedBicycle(garageView, toStand, viewRight);
    Node* bike = &bikeNode;
    const Vec3 bikeAt = bikeNode.position();
    garageView.eye.y = std::max(garageView.eye.y, bikeAt.y + 1.3f);
    const Vec3 garageEye = garageView.eye;
    const Vec3 garageLook = bikeAt + Vec3{0, 0.55f, 0} + viewRight * 0.55f;
    cam.ShopPos = &scene.createRoot("ShopPos");
    cam.ShopPos->setPosition(garageEye);
    cam.ShopBak = &scene.createRoot("ShopBak");
    cam.ShopBak->setPosition(garageLook);
    // The garage's view looks at a point on the bicycle, wherever the bicycle stands.
    Node& lookPoint = bikeNode.addChild("lookPoint");
    lookPoint.setPosition(garageLook);
    cam.ShopBak->addComponent<menus::izle>().izlenecek = &lookPoint;
    // The controls stand to the right of the bicycle in the garage's view.
    const Vec3 toLook = (garageLook - garageEye).normalized();
    const Vec3 lookRight = platform::cross(Vec3::up(), toLook).normalized();
    const Vec3 panelAt = bikeAt + lookRight * 1.85f + Vec3{0, 0.75f, 0};
    Node& shopSt = station(kit, scene, "Station.garage", panelAt, garageEye, {1.55f, 2.25f});
    auto small = [&](const char* name, const char* s, Vec2 at, Vec2 size) -> Node& {
      return button(kit, shopSt, name, s, at, size, 0.15f);
    };
    const Row riders = garageRow(shopSt, "adamSec", "adam", 0.38f);
    const Row colours = garageRow(shopSt, "PisikletSec", "renk", -0.5f);
    Node& riderPrev = *riders.prev;
    Node& riderNext = *riders.next;
    Node& riderPrice = *riders.price;
    Node& buyRider = *riders.buy;
    auto& riderBuy = buyRider.addComponent<garage::AdamAl>();
    riderBuy.Dollar = riders.tag;
    Node& colourPrev = *colours.prev;
    Node& colourNext = *colours.next;
    Node& colourPrice = *colours.price;
    Node& buyColour = *colours.buy;
    auto& colourBuy = buyColour.addComponent<garage::AdamAl>();
    colourBuy.BisikletRengi = true;
    colourBuy.Dollar = colours.tag;
    // The balance, with its coin, beside the way back.
    coin(kit, shopSt, {-0.12f, 0.92f}, 0.07f);
    Node& wallet = label(shopSt, "money", "0", {0.0f, 0.92f}, 0.14f, kGold, TextAnchor::MiddleLeft);
    wallet.addComponent<garage::money>();
    Node& backGarage = small("backk.garage", "\u2302", {-0.6f, 0.92f}, {0.3f, 0.24f});
    backGarage.addComponent<menus::backk>();
    // The arrows start on the items in use, so that the captions name what the models wear.
    const Prefs* stored = scene.engine().services().prefs;
    const int riderInUse = stored ? stored->getInt(playerdata::keys::acilanAdam) : 0;
    const int colourInUse = stored ? stored->getInt(playerdata::keys::secilenRenk) : 0;
    {
      auto& next = riderNext.addComponent<garage::adamSec>();
      auto& prev = riderPrev.addComponent<garage::adamSec>();
      prev.sag = false;
      for (garage::adamSec* a : {&next, &prev}) {
        // The garage's wardrobe is the one its bicycle's rider is dressed from.
        if (Node* rider = bike->find("rider"))
          if (auto* dress = rider->getComponent<garage::adamMat>()) {
            a->mat = dress->mat;
            a->Adam = dress->Adam;
          }
        a->Para.assign(kRiderPrices.begin(), kRiderPrices.end());
        a->ParaText = &riderPrice;
        a->SatinAlButton = &buyRider;
      }
      next.diger = &riderPrev;
      prev.diger = &riderNext;
      next.deger = prev.deger = riderInUse;
      riders.caption->addComponent<garage::RowCaption>().rider = &next;
    }
    {
      auto& next = colourNext.addComponent<garage::PisikletSec>();
      auto& prev = colourPrev.addComponent<garage::PisikletSec>();
      next.sag = true;
      prev.sag = false;
      std::shared_ptr<Material> frameMat;
      if (bike)
        if (Material* m = bicycleFrameMaterial(*bike))
          for (MeshRenderer* r : bike->getComponentsInChildren<MeshRenderer>(true))
            if (r->sharedMaterial().get() == m) frameMat = r->sharedMaterial();
      for (garage::PisikletSec* a : {&next, &prev}) {
        a->col.assign(kBikeColours.begin(), kBikeColours.end());
        a->mat = frameMat;
        a->text = &colourPrice;
        a->Para.assign(kBikeColourPrices.begin(), kBikeColourPrices.end());
        a->SatinAlButton = &buyColour;
      }
      next.Diger = &colourPrev;
      prev.Diger = &colourNext;
      next.deger = prev.deger = colourInUse;
      colours.caption->addComponent<garage::RowCaption>().colour = &next;
    }
    keys.garage = {&riderNext, &riderPrev, &buyRider, &colourNext, &colourPrev, &buyColour, &backGarage};
  }

  // The bicycle stands across the view, facing left, level on a low plinth of its own: the
  // slope here rises about 1 in 4, and a bicycle parked across it on bare grass reads as
  // hovering. The plinth's top lies a little above the highest ground under it and its foot
  // below the lowest, so that it stands in the slope on every side.
  Node& parkedBicycle(const View& garageView, Vec3 toStand, Vec3 viewRight) {
    Node& bikeNode = scene.createRoot("garage_bike");
    {
      const Vec3 foot = garageView.centre - viewRight * 0.7f;
      // Turned a little towards the viewer, so that the rider shows a three-quarter front.
      const Vec3 heading = (viewRight * -1.0f - toStand * 0.6f).normalized();
      constexpr float kPlinthLength = 1.9f, kPlinthWidth = 1.5f;  // m, along and across the bicycle
      float high = -1e9f, low = 1e9f;
      for (float along : {-0.5f, 0.0f, 0.5f})
        for (float across : {-0.5f, 0.0f, 0.5f}) {
          const float g =
              groundAt(scene, foot + heading * (along * kPlinthLength) + viewRight * (across * kPlinthWidth), foot.y);
          high = std::max(high, g), low = std::min(low, g);
        }
      const float top = high + 0.12f;
      const float bottom = low - 0.3f;
      Node& plinth = scene.createRoot("garage_stand");
      plinth.setPosition({foot.x, (top + bottom) * 0.5f, foot.z});
      plinth.setEulerAngles({0, std::atan2(heading.x, heading.z) * 57.29578f, 0});
      auto stone = std::make_shared<Material>(shaders::Standard, Color{0.42f, 0.40f, 0.37f, 1});
      plinth.addComponent<MeshRenderer>(Mesh::box({kPlinthWidth, top - bottom, kPlinthLength}), stone);
      plinth.addComponent<BoxCollider>().size = {kPlinthWidth, top - bottom, kPlinthLength};
      // The origin at axle height: the parked bicycle's visual wheels sit 0.02 m above it (the
      // suspension at rest), and the tyres give 0.01 m under the rider's weight.
      BicycleSettings settings;
      bikeNode.setPosition({foot.x, top + settings.wheelRadius - 0.03f, foot.z});
      bikeNode.setEulerAngles({0, std::atan2(heading.x, heading.z) * 57.29578f, 0});
      riding::KelboTest& parked = buildBicycle(bikeNode, settings);
      bikeNode.getComponent<RigidBody>()->isKinematic = true;
      if (Node* chase = bikeNode.find("chase_camera")) {
        chase->tag = "Untagged";
        chase->setActive(false);
      }
      parked.cameraAgain = nullptr;
      // The parked bicycle's centre of mass follows its marker, as the riding one's does.
      if (parked.CoM) bikeNode.addComponent<menus::ComNoktasi>().Com = parked.CoM;
    }
    return bikeNode;
  }

  Node& garageButton(Node& shopSt, const char* name, const char* s, Vec2 at, Vec2 size) {
    return button(kit, shopSt, name, s, at, size, 0.15f);
  }
  Row garageRow(Node& shopSt, const char* arrows, const char* kind, float y) {
      Row r;
      r.caption = &label(shopSt, std::string(kind) + "Caption", "", {0, y + 0.25f}, 0.12f, {0.8f, 0.85f, 0.95f, 1});
      r.prev = &garageButton(shopSt, (std::string(arrows) + ".sol").c_str(), "\u25C0", {-0.6f, y}, {0.3f, 0.3f});
      r.next = &garageButton(shopSt, (std::string(arrows) + ".sag").c_str(), "\u25B6", {0.6f, y}, {0.3f, 0.3f});
      r.tag = &shopSt.addChild(std::string(kind) + "Price");
      r.tag->setLocalPosition({0, y, -0.06f});
      r.price = &r.tag->addChild("price");
      r.price->setLocalPosition({-0.08f, 0, 0});
      text3d(*r.price, "0", 0.14f, kGold, TextAnchor::MiddleLeft);
      coin(kit, *r.tag, {-0.2f, 0}, 0.07f);
      r.tag->setActive(false);
      r.buy = &garageButton(shopSt, (std::string("AdamAl.") + kind).c_str(), "\u2714", {0, y - 0.3f}, {0.9f, 0.24f});
      return r;
  }
};

}  // namespace

void addGarageStation(Kit& kit, Scene& scene, menus::CameraMenu& cam, menus::MenuKeys& keys, Vec3 home,
                      float homeYaw) {
  GarageBuilder{scene, kit, cam, keys, home, homeYaw}.garageStation();
}

}  // namespace scenes
