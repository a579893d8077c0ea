// The stored graphics quality is the level the game draws at from its first frame.

#include <optional>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "app/options.h"
#include "app/session.h"
#include "platform/core/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/render/renderer.h"
#include "playerdata/pref_keys.h"

namespace {

// The renderer's level after starting a session on a store holding `stored` (nothing when
// empty), in `scene`, and the quality the store holds afterwards.
struct Started {
  int level = -1;
  int storedAfter = -1;
};
Started startOn(std::optional<int> stored, const char* scene) {
  testsupport::TempDir dir;
  if (stored) {
    std::string error;
    auto prefs = platform::Prefs::open(dir.path(), error);
    EXPECT_TRUE(prefs) << error;
    // A launch that has run before: the first-launch block does not run again.
    prefs->setInt(playerdata::keys::ilkBas, 1);
    prefs->setInt(playerdata::keys::quality, *stored);
  }
  app::Options options;
  options.headless = true;
  options.scene = scene;
  options.frames = 2;
  options.dataDir = dir.path().string();
  int status = -1;
  auto session = app::Session::start(options, nullptr, status);
  EXPECT_TRUE(session);
  if (!session) return {};
  while (session->frame()) {}
  Started out;
  out.level = session->engine().services().renderer->qualityLevel();
  out.storedAfter = session->engine().services().prefs->getInt(playerdata::keys::quality);
  EXPECT_EQ(session->finish(), 0);
  return out;
}

TEST(StoredQuality, IsAppliedAtStart) {
  const struct {
    std::optional<int> stored;
    const char* scene;
    int level;
  } cases[] = {
      {0, "0", 0},
      {1, "0", 1},
      {2, "0", 2},
      {2, "test-track", 2},
      {0, "showcase", 0},
      // Nothing chose a level (a level started directly on a fresh store), or an unknown one:
      // the engine's default.
      {std::nullopt, "test-track", 1},
      {3, "0", 1},
      {-1, "0", 1},
  };
  for (const auto& c : cases) {
    const Started s = startOn(c.stored, c.scene);
    EXPECT_EQ(s.level, c.level) << (c.stored ? std::to_string(*c.stored) : "none") << " in " << c.scene;
  }
}

// On a fresh store the main menu's first launch chooses the quality from the hardware, and
// that choice is drawn at once.
TEST(StoredQuality, TheFirstLaunchChoiceIsDrawnAtOnce) {
  const Started s = startOn(std::nullopt, "0");
  EXPECT_GE(s.storedAfter, 0);
  EXPECT_EQ(s.level, s.storedAfter);
}

}  // namespace
