/*
 * Checks the values a player's store receives on the first launch. Two table tests cover the
 * functions that turn hardware and system language into numbers. The Store fixture opens
 * preferences in a temporary folder, and its tests run the block that writes those numbers, first
 * directly and then through the main menu scene. The ilkBas key is the marker between launches:
 * while it is non-zero, the block leaves the store alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs.h"
#include "platform/resources/resources.h"
#include "playerdata/first_launch.h"
#include "playerdata/item_loader.h"
#include "playerdata/pref_keys.h"
#include "scenes/scene_registry.h"
#include "support/menu_world.h"

using namespace playerdata;
using platform::Language;

TEST(FirstLaunch, QualityFromHardware) {
  struct Case {
    int cores, mhz, mb, quality;
  };
  // Several rows sit right at the limits: 2001 MHz and 1301 MB pass, 2000 MHz and 1300 MB do not.
  // With four or more cores the result is 2 when both pass and 1 otherwise; with two or three it
  // is 1 or 0; with fewer it is 0 whatever the rest.
  const Case cases[] = {
      {8, 2400, 3000, 2}, {8, 1800, 3000, 1}, {4, 2400, 1300, 1},  {4, 2001, 1301, 2},  {2, 2001, 1301, 1},
      {2, 2000, 4000, 0}, {3, 3000, 8000, 1}, {1, 4000, 16000, 0}, {0, 4000, 16000, 0}, {8, 0, 8000, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qualityForHardware(c.cores, c.mhz, c.mb), c.quality)
        << c.cores << " cores " << c.mhz << " MHz " << c.mb << " MB";
}

TEST(FirstLaunch, LanguageValue) {
  // Languages without a value of their own share English's 3; Traditional Chinese is one of them
  // and does not follow Simplified Chinese to 8.
  const std::pair<Language, int> cases[] = {
      {Language::Turkish, 1},
      {Language::English, 3},
      {Language::French, 4},
      {Language::German, 5},
      {Language::Arabic, 6},
      {Language::Spanish, 7},
      {Language::ChineseSimplified, 8},
      {Language::Portuguese, 9},
      {Language::Russian, 10},
      {Language::ChineseTraditional, 3},
      {Language::Japanese, 3},
      {Language::Unknown, 3},
  };
  for (auto [lang, dil] : cases) EXPECT_EQ(dilForLanguage(lang), dil) << int(lang);
}

namespace {
struct Store : ::testing::Test {
  // Declared before prefs so that the store is destroyed before the folder it was opened in.
  testsupport::TempDir dir;
  std::unique_ptr<platform::Prefs> prefs;
  void SetUp() override {
    std::string err;
    prefs = platform::Prefs::open(dir.path(), err);
    ASSERT_TRUE(prefs) << err;
  }
};
}  // namespace

TEST_F(Store, BlockWritesTheFirstLaunchValuesOnce) {
  platform::Device device(platform::DeviceInfo{8, 2400, 3000, Language::ChineseSimplified});
  EXPECT_TRUE(runFirstLaunchBlock(*prefs, device));
  // Comparing the whole dump also proves that no other key was written.
  EXPECT_EQ(prefs->formatDump(),
            "Level1\tint\t1\nSlow\tint\t3\ndil\tint\t8\nilkBas\tint\t1\nkontrol\tint\t2\nmoney\tint\t250\n"
            "olum\tfloat\t0\nquality\tint\t2\nsens\tint\t1\n");
  EXPECT_EQ(prefs->getInt(keys::level(2)), 0);
  for (auto k : {keys::Reklam, keys::vib, keys::music, keys::sound, keys::icecek, keys::secilenRenk, keys::acilanAdam,
                 keys::rateshowed})
    EXPECT_EQ(prefs->getInt(k), 0) << k;

  // Later launches keep what the player has.
  prefs->setInt(keys::money, 40);
  EXPECT_FALSE(runFirstLaunchBlock(*prefs, device));
  EXPECT_EQ(prefs->getInt(keys::money), 40);

  // Any non-zero marker skips the block; a full reset runs it again.
  prefs->deleteAll();
  prefs->setInt(keys::ilkBas, 7);
  EXPECT_FALSE(runFirstLaunchBlock(*prefs, device));
  // The reset removed the money and the marker kept the block from writing it again, so the
  // missing key reads as 0.
  EXPECT_EQ(prefs->getInt(keys::money), 0);
  prefs->deleteAll();
  prefs->setInt(keys::adam(2), 1);
  prefs->deleteAll();
  EXPECT_TRUE(runFirstLaunchBlock(*prefs, device));
  EXPECT_EQ(prefs->getInt(keys::money), 250);
  EXPECT_EQ(prefs->getInt(keys::adam(2)), 0);
}

TEST_F(Store, MainMenuRunsTheBlockAtCreationAndShowsTheLaunchPanel) {
  // The menu's parked bicycle places its wheels and reads the hand brake every physics step.
  // The services outlive the engine, which tears its scenes down first.
  platform::PhysicsWorld physics;
  platform::Input input;
  platform::Resources resources({testsupport::projectAssets()});
  platform::Engine engine;
  platform::Device device(platform::DeviceInfo{2, 2000, 4000, Language::Japanese});
  engine.services().resources = &resources;
  engine.services().prefs = prefs.get();
  engine.services().device = &device;
  engine.services().physics = &physics;
  engine.services().input = &input;
  engine.addSubsystem(&physics);
  scenes::registerScenes(engine.scenes());
  // The services are set before this call because the block runs while the scene is being created;
  // the values are checked before any frame.
  engine.scenes().loadSceneNow(0);
  EXPECT_EQ(prefs->getInt(keys::quality), 0);
  EXPECT_EQ(prefs->getInt(keys::dil), 3);
  EXPECT_EQ(prefs->getInt(keys::kontrol), 2);
  auto* loader = engine.find("ItemLoader")->getComponent<ItemLoader>();
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->diller, 3);
  EXPECT_TRUE(loader->Panel->activeSelf()) << "the game clock reads 0 at launch";

  // Coming back to the menu later in the launch: no panel.
  for (int i = 0; i < 3; ++i) engine.frame(0.016);
  // Unlike loadSceneNow, this load is followed by a frame before the result is read. The loader is
  // then looked up again, since the earlier pointer belongs to the replaced scene.
  engine.scenes().loadScene(0);
  engine.frame(0.016);
  EXPECT_FALSE(engine.find("ItemLoader")->getComponent<ItemLoader>()->Panel->activeSelf());
}
