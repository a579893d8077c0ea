#pragma once
// The test track with its riding screen, in a chosen control mode, as the riding screen's
// tests drive it: keys held and released, the screen's controls looked up by name.

#include <string>

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/prefs/prefs.h"
#include "platform/text/font_system.h"
#include "platform/ui/ui_system.h"
#include "playerdata/pref_keys.h"
#include "riding/control_hub.h"
#include "riding/keyboard_controls.h"
#include "riding/ride_fixture.h"
#include "scenes/test_track.h"

namespace hudtest {

inline platform::FontSystem& fonts() {
  static platform::FontSystem f;
  return f;
}

// The test track with its riding screen, in control mode `kontrol`.
struct HudTrack {
  ridetest::RideWorld world;
  platform::UiSystem ui{world.engine, fonts(), &world.input, nullptr};
  riding::controlHub* hub = nullptr;
  riding::keyboardControls* controls = nullptr;

  explicit HudTrack(int kontrol) {
    world.engine.addSubsystem(&ui);  // after the input pump, as the application adds it
    world.prefs().setInt(playerdata::keys::kontrol, kontrol);
    world.load(scenes::buildTestTrack);
    platform::Node* game = world.engine.find("gameScenario");
    hub = game->getComponent<riding::controlHub>();
    controls = game->getComponent<riding::keyboardControls>();
  }
  ~HudTrack() { world.engine.removeSubsystem(&ui); }
  void hold(platform::Key k, double seconds) {
    world.setKey(k, true);
    world.seconds(seconds);
  }
  void release(platform::Key k) {
    world.setKey(k, false);
    world.frames(1);
  }
  bool shown(const char* name) const { return world.engine.find("RidingCanvas/" + std::string(name)) != nullptr; }
};

}  // namespace hudtest
