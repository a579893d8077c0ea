// The whole way of the menu key in a real run: a Backspace press that SDL delivers to the
// game's window takes the riding screen of the test track back to the main menu.

#include <gtest/gtest.h>

#include "app/options.h"
#include "app/session.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "sdl_events.h"
#include "support/temp_dir.h"

namespace {

using windowtest::pushKey;

TEST(MenuKey, BackspaceInTheWindowReturnsToTheMainMenu) {
  testsupport::TempDir dir;
  app::Options options;
  options.scene = "test-track";
  options.frames = 200;
  options.dataDir = dir.path().string();
  int status = -1;
  auto session = app::Session::start(options, nullptr, status);
  ASSERT_TRUE(session) << status;
  if (!SDL_WasInit(SDL_INIT_EVENTS)) GTEST_SKIP() << "no window could be opened";
  platform::SceneManager& scenes = session->engine().scenes();
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(session->frame());
  const int track = scenes.activeSceneIndex();
  ASSERT_NE(track, 0);
  pushKey(SDLK_BACKSPACE, true);
  for (int i = 0; i < 3; ++i) session->frame();
  pushKey(SDLK_BACKSPACE, false);
  for (int i = 0; i < 3; ++i) session->frame();
  EXPECT_EQ(scenes.activeSceneIndex(), 0);
  EXPECT_EQ(session->finish(), 0);
}

}  // namespace
