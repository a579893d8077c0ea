// The rows of the README's control table that cross scenes: the keyboard alone takes a first
// launch from the main menu into level one, and Backspace goes back to the menu from a ride.

#include <gtest/gtest.h>

#include <string>

#include "menus/camera_menu.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui_system.h"
#include "playerdata/pref_keys.h"
#include "riding/control_hub.h"
#include "riding/kelbo_test.h"
#include "riding/ride_fixture.h"
#include "scenes/scene_registry.h"
#include "scenes_hud/hud_track.h"

namespace {

using hudtest::fonts;
using platform::Key;

TEST(MainMenu, TheKeyboardAloneReachesLevelOne) {
  ridetest::RideWorld world;
  platform::UiSystem ui{world.engine, fonts(), &world.input, nullptr};
  world.engine.addSubsystem(&ui);
  scenes::registerScenes(world.engine.scenes());
  world.engine.scenes().loadSceneNow(0);
  EXPECT_EQ(world.prefs().getInt(playerdata::keys::money), 250) << "the menu ran the first-launch block";
  ASSERT_TRUE(world.engine.find("LaunchPanel")) << "the launch panel asks for the control mode";
  // Return: the launch panel's joystick, then the highlighted Singleplayerr, then Basla.
  auto* cam = world.engine.find("Main Camera")->getComponent<menus::CameraMenu>();
  for (int press = 0; press < 3; ++press) {
    world.setKey(Key::Return, true);
    world.frames(2);
    world.setKey(Key::Return, false);
    world.frames(90);
    if (press == 0) {
      EXPECT_FALSE(cam->singleplayer) << "the press that closes the launch panel does not also tap";
    }
    if (press == 1) {
      EXPECT_TRUE(cam->singleplayer);
    }
  }
  world.seconds(3);
  EXPECT_EQ(world.engine.scenes().activeSceneIndex(), 1);
  EXPECT_NE(world.engine.find("rigid_bike"), nullptr);
  EXPECT_EQ(world.prefs().getInt(playerdata::keys::kontrol), 2);
  world.engine.shutdown();
  world.engine.removeSubsystem(&ui);
}

// The test track reached from the registered scenes, so that the main menu (scene 0) exists.
struct RegisteredTrack {
  ridetest::RideWorld world;
  platform::UiSystem ui{world.engine, fonts(), &world.input, nullptr};
  riding::controlHub* hub = nullptr;
  riding::KelboTest* bike = nullptr;
  RegisteredTrack() {
    world.engine.addSubsystem(&ui);
    world.prefs().setInt(playerdata::keys::kontrol, 0);
    scenes::registerScenes(world.engine.scenes());
    world.engine.scenes().loadSceneNow(*world.engine.scenes().resolve("test-track"));
    hub = world.engine.find("gameScenario")->getComponent<riding::controlHub>();
    bike = world.engine.find("rigid_bike")->getComponent<riding::KelboTest>();
  }
  ~RegisteredTrack() {
    world.engine.shutdown();
    world.engine.removeSubsystem(&ui);
  }
};

// The rows of the README's control table that the riding screen answers to, key by key.
// Backspace goes back to the main menu from the riding screen whatever the ride is doing:
// riding, paused, or crashed (when the crash has switched the input hub off).
TEST(ControlTable, BackspaceGoesBackToTheMainMenu) {
  for (const char* state : {"riding", "paused", "crashed"}) {
    RegisteredTrack t;
    t.world.frames(3);
    ASSERT_NE(t.world.engine.scenes().activeSceneIndex(), 0);
    if (std::string(state) == "paused") {
      t.world.setKey(Key::Escape, true);
      t.world.frames(2);
      t.world.setKey(Key::Escape, false);
      t.world.frames(2);
      ASSERT_EQ(t.world.engine.time().timeScale(), 0);
    } else if (std::string(state) == "crashed") {
      t.bike->test->setLocalScale({0, 0, 1});  // the crash detector's request
      t.world.seconds(0.5);
      ASSERT_TRUE(t.bike->crashed);
    }
    t.world.setKey(Key::Backspace, true);
    t.world.frames(3);
    EXPECT_EQ(t.world.engine.scenes().activeSceneIndex(), 0) << state;
    EXPECT_NE(t.world.engine.find("ItemLoader"), nullptr) << state << ": the menu's objects";
    t.world.setKey(Key::Backspace, false);
    t.world.frames(2);
    EXPECT_GT(t.world.engine.time().time(), 0) << state;
  }
}

}  // namespace
