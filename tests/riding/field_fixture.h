#pragma once
// The real bicycle with its rider on a field, flat or falling along +z at a given slope: a
// level's ground (tagged "Terrain"), the input record on "gameScenario", the start point and
// the bicycle of the scenes.

#include <cmath>
#include <functional>
#include <memory>

#include "platform/core/heightfield.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "ride_fixture.h"
#include "riding/control_hub.h"
#include "riding/kelbo_test.h"
#include "riding/logic_anim.h"
#include "scenes/bicycle.h"

namespace ridetest {

using platform::Node;

struct Field {
  ridetest::RideWorld world;
  riding::controlHub* hub = nullptr;
  riding::KelboTest* kelbo = nullptr;
  riding::Logic_anim* logic = nullptr;
  Node* bike = nullptr;

  // `before` runs on the preference store before the scene loads.
  // `slopeDegrees`: the ground falls along +z at that angle (height 0 at z = 0).
  explicit Field(const char* bikeName = "rigid_bike", const std::function<void(platform::Prefs&)>& before = {},
                 float slopeDegrees = 0) {
    if (before) before(world.prefs());
    world.load([this, bikeName, slopeDegrees](platform::Scene& s) {
      Node& ground = s.createRoot("Terrain");
      ground.tag = "Terrain";
      auto flat = std::make_shared<platform::Heightfield>();
      flat->countX = flat->countZ = 9;
      flat->sizeX = flat->sizeZ = 400;
      flat->origin = {-200, 0, -100};
      flat->heights.assign(81, 0.0f);
      const float fall = std::tan(slopeDegrees * platform::kDeg2Rad);
      for (int iz = 0; iz < 9; ++iz)
        for (int ix = 0; ix < 9; ++ix) flat->heights[size_t(iz * 9 + ix)] = -fall * (flat->origin.z + 50.0f * float(iz));
      ground.addComponent<platform::TerrainCollider>().heightfield = flat;
      Node& game = s.createRoot("gameScenario");
      hub = &game.addComponent<riding::controlHub>();
      Node& start = s.createRoot("start");
      start.setPosition({0, 0.36f, 0});
      bike = &s.createRoot(bikeName);
      bike->setPosition(start.position());
      kelbo = &scenes::buildBicycle(*bike);
      scenes::wireBicycle(*bike, game, {&start});
      logic = bike->find("rider")->getComponent<riding::Logic_anim>();
    });
  }
  // Crashes the bicycle at `kmh` straight ahead (the crash detector's request).
  void crashAt(float kmh) {
    bike->getComponent<platform::RigidBody>()->setVelocity(bike->forward() * (kmh / 3.6f));
    kelbo->test->setLocalScale({0, 0, 1});
    // A frame of 1/60 s holds no physics step now and then: wait for the crash.
    for (int i = 0; i < 3 && !kelbo->crashed; ++i) world.frames(1);
  }
  int count(const char* name) {
    int n = 0;
    std::function<void(const Node&)> walk = [&](const Node& node) {
      if (node.name == name && !node.pendingDestroy()) ++n;
      for (auto& c : node.children()) walk(*c);
    };
    for (auto& r : world.engine.scenes().activeScene()->roots()) walk(*r);
    return n;
  }
  Node* dolls() { return world.engine.find("char_ragDoll(Clone)"); }
  bool riderShown() const { return bike->find("rider/root/Hips")->activeSelf(); }
};

}  // namespace ridetest
