// The bridge and the desktop rating plug-in: objects by class name, quiet failure for unknown
// classes and methods; "show" opens one dialog at a time; a star tapped on screen is kept in
// the player's data directory and stops later dialogs; "later" holds the game's requests back
// for five runs, three of them for good;
// a damaged or unwritable file does not stop the dialog.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>

#include "platform/bridge/bridge.h"
#include "platform/bridge/custom_rating.h"
#include "platform/ui/rect_transform.h"
#include "platform_ui/ui_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;

struct World {
  testsupport::TempDir dir;
  platform::testing::UiWorld ui{[](Node&) {}};
  Bridge bridge;
  std::shared_ptr<RatingScreen> screen = make();

  std::shared_ptr<RatingScreen> make(int quietRuns = 0) {
    auto s = std::make_shared<RatingScreen>(ui.engine, dir.path() / RatingScreen::kFileName, nullptr, quietRuns);
    s->registerWith(bridge);
    return s;
  }
  bool show() {
    auto jo = bridge.create("CustomRating");
    return jo && jo->call("show", {"com.Vornak.Trelvan"});
  }
  int dialogs() {
    int n = 0;
    for (auto& r : ui.engine.scenes().survivors().roots())
      if (r->name == "RatingDialog" && r->getComponent<RectTransform>()) ++n;
    return n;
  }
  void tap(const char* control) {
    Node* n = nullptr;
    for (auto& r : ui.engine.scenes().survivors().roots())
      if (r->name == "RatingDialog") n = r->findDeep(control);
    ASSERT_NE(n, nullptr) << control;
    const Rect rc = n->getComponent<RectTransform>()->rect();
    const Vec2 at{rc.x + rc.width / 2, rc.y + rc.height / 2};
    ui.frame([&](Input& in) { in.pointerDown(1, at); });
    ui.frame([&](Input& in) { in.pointerUp(1, at); });
    ui.frame();
  }
};

TEST(Bridge, MakesObjectsByClassNameAndFailsQuietly) {
  World w;
  EXPECT_EQ(w.bridge.create("NoSuchClass"), nullptr);
  auto jo = w.bridge.create("CustomRating");
  ASSERT_NE(jo, nullptr);
  EXPECT_NE(w.bridge.create("CustomRating"), jo) << "a new object each time";
  EXPECT_FALSE(jo->call("rate", {"5"}));
  EXPECT_FALSE(jo->call("show", {})) << "show takes one argument";
  EXPECT_EQ(w.screen->openings(), 0);
}

TEST(CustomRating, ShowOpensOneDialogAndAStarTappedIsKeptInTheDataDirectory) {
  World w;
  ASSERT_TRUE(w.show());
  ASSERT_TRUE(w.show());
  w.ui.frame();
  EXPECT_EQ(w.dialogs(), 1);
  EXPECT_EQ(w.screen->packageId(), "com.Vornak.Trelvan");
  w.tap("Star4");
  EXPECT_EQ(w.dialogs(), 0);
  EXPECT_EQ(w.screen->stars(), 4);

  // The next run reads the answer and asks no more.
  w.screen.reset();
  w.screen = w.make();
  EXPECT_EQ(w.screen->stars(), 4);
  EXPECT_TRUE(w.show());
  w.ui.frame();
  EXPECT_EQ(w.dialogs(), 0);
  EXPECT_TRUE(std::filesystem::exists(w.dir.path() / "rating"));
  EXPECT_FALSE(std::filesystem::exists(w.dir.path() / "rating.new"));
}

TEST(CustomRating, LaterWaitsFiveRunsBeforeTheGameAsksAgainAndThreeLatersEndIt) {
  World w;
  auto unprompted = [&] {
    w.show();
    w.ui.frame();
    return w.dialogs() == 1;
  };
  auto nextRun = [&] {
    w.screen.reset();
    w.screen = w.make();
  };
  // Run by run (the fixture's screen is run 1): true where the game's request opens the dialog.
  // "later" is answered each time it opens.
  const bool expected[] = {true, false, false, false, false, true, false, false, false, false, true, false, false};
  for (size_t run = 0; run < std::size(expected); ++run) {
    if (run > 0) nextRun();
    ASSERT_EQ(unprompted(), expected[run]) << "run " << w.screen->runs();
    if (expected[run]) w.tap("Later");
  }
  EXPECT_EQ(w.screen->laterCount(), 3);

  // The rate button still opens it: the request comes in the frame of the player's tap.
  w.ui.frame([](Input& in) { in.pointerDown(1, {5, 5}); });
  w.show();
  w.ui.frame([](Input& in) { in.pointerUp(1, {5, 5}); });
  EXPECT_EQ(w.dialogs(), 1);
  EXPECT_EQ(w.make()->laterCount(), 3) << "stored";
}

TEST(CustomRating, ADamagedOrUnwritableFileDoesNotStopTheDialog) {
  World w;
  {
    std::ofstream bad(w.dir.path() / "rating");
    bad << "stars=banana\nstars=99\n\x01\x02garbage";
  }
  w.screen = w.make();
  EXPECT_EQ(w.screen->stars(), 0);
  if (geteuid() != 0) {  // root writes anyway
    chmod(w.dir.path().c_str(), 0500);
    w.show();
    w.ui.frame();
    w.tap("Star5");
    EXPECT_EQ(w.screen->stars(), 5) << "kept for the run";
    EXPECT_EQ(w.dialogs(), 0);
    chmod(w.dir.path().c_str(), 0700);
  }
}

TEST(CustomRating, QuietRunsOpenTheDialogOnlyWhenThePlayerJustAsked) {
  World w;
  w.screen.reset();
  w.screen = w.make(2);
  EXPECT_EQ(w.screen->runs(), 2) << "the fixture's own screen was the first run";
  w.show();
  w.ui.frame();
  EXPECT_EQ(w.dialogs(), 0) << "an unprompted request in a quiet run";

  // The rate button: the request comes in the frame of the player's tap or key press.
  w.ui.frame([](Input& in) { in.pointerDown(1, {5, 5}); });
  w.show();
  w.ui.frame([](Input& in) { in.pointerUp(1, {5, 5}); });
  EXPECT_EQ(w.dialogs(), 1) << "a tap opens it";
  w.tap("Later");
  w.ui.frame([](Input& in) { in.setKey(Key::Return, true); });
  w.show();
  w.ui.frame([](Input& in) { in.setKey(Key::Return, false); });
  EXPECT_EQ(w.dialogs(), 1) << "a key press opens it";
  w.tap("Later");
}

TEST(CustomRating, TheThirdRunAsksOnItsOwn) {
  World w;
  for (int run = 2; run <= 3; ++run) {
    w.screen.reset();
    w.screen = w.make(2);
    EXPECT_EQ(w.screen->runs(), run);
    w.show();
    w.ui.frame();
    EXPECT_EQ(w.dialogs(), run == 3 ? 1 : 0) << "run " << run;
  }
}

TEST(CustomRating, AnObjectThatOutlivesTheScreenDoesNothing) {
  World w;
  auto jo = w.bridge.create("CustomRating");
  w.screen.reset();
  EXPECT_TRUE(jo->call("show", {"com.Vornak.Trelvan"}));
  w.ui.frame();
  EXPECT_EQ(w.dialogs(), 0);
}

}  // namespace
