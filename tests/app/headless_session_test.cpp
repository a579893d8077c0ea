// A headless run does no drawing work: the session rides the test track as the game does,
// and nothing gathers meshes, fills the draw list or lays out texts.

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "app/options.h"
#include "app/session.h"
#include "platform/core/engine.h"
#include "platform/render/renderer.h"
#include "platform/ui/gui.h"

TEST(HeadlessSession, RidesWithoutAnyDrawingWork) {
  testsupport::TempDir dir;
  app::Options options;
  options.headless = true;
  options.scene = "test-track";
  options.autopilot = true;
  options.frames = 120;
  options.dataDir = dir.path().string();
  int status = -1;
  auto session = app::Session::start(options, nullptr, status);
  ASSERT_TRUE(session);
  EXPECT_EQ(status, 0);
  int frames = 0;
  while (session->frame()) ++frames;
  EXPECT_EQ(frames, 120);  // --frames caps the run
  EXPECT_EQ(session->framesRun(), 120);

  platform::Engine& engine = session->engine();
  EXPECT_GT(engine.time().time(), 1.9f);  // the game ran: 120 frames of 1/60 s
  // Taps still find a renderer to pick with, but it never gathered a frame.
  platform::Renderer* renderer = engine.services().renderer;
  ASSERT_NE(renderer, nullptr);
  EXPECT_TRUE(renderer->lastFrame().items.empty());
  EXPECT_TRUE(renderer->lastFrame().views.empty());
  EXPECT_EQ(renderer->stats().drawCalls, 0);
  EXPECT_TRUE(renderer->drawList().batches().empty());
  platform::Gui* gui = engine.services().gui;
  ASSERT_NE(gui, nullptr);
  EXPECT_TRUE(gui->drawList().batches().empty());
  EXPECT_EQ(session->finish(), 0);
}
