// The test track's content: the exhausted and drink sounds have their sources and clips and
// play when the riding code asks; the forest beside the track is solid.

#include <gtest/gtest.h>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/node.h"
#include "platform/physics/collider.h"
#include "platform/resources/resources.h"
#include "playerdata/pref_keys.h"
#include "riding/keyboard_controls.h"
#include "riding/ride_fixture.h"
#include "scenes/test_track.h"

namespace {

using platform::Node;

// The test track in a world with a silent audio service and the shipped assets.
struct SoundTrack {
  ridetest::RideWorld world;
  platform::Resources resources{platform::Resources::defaultRoots(nullptr)};
  platform::AudioSystem audio{world.engine, platform::makeAudioBackend(true)};

  SoundTrack() {
    world.engine.services().resources = &resources;
    world.engine.services().audio = &audio;
    world.engine.addSubsystem(&audio);
    world.load(scenes::buildTestTrack);
  }
  ~SoundTrack() {
    // The scene's sources go before the audio service.
    world.engine.scenes().registerScene(kEmpty, "empty", [](platform::Scene&) {});
    world.engine.scenes().loadSceneNow(kEmpty);
    world.engine.removeSubsystem(&audio);
  }
  static constexpr int kEmpty = 9;
};

TEST(TestTrack, ExhaustedAndDrinkSoundsHaveTheirClipsAndPlayWhenAsked) {
  SoundTrack t;
  Node* game = t.world.engine.find("gameScenario");
  ASSERT_NE(game, nullptr);
  struct Case {
    const char* what;
    Node* node;
    const char* clip;
  } cases[] = {{"exhausted (child 0)", game->child(0), "exhausted"}, {"drink (gameScenario)", game, "drink"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.node, nullptr);
    auto* source = c.node->getComponent<platform::AudioSource>();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->clip, nullptr);
    EXPECT_NE(source->clip->name().find(c.clip), std::string::npos) << source->clip->name();
    EXPECT_GT(source->clip->length(), 0.1);
    EXPECT_FALSE(source->isPlaying()) << "silent until the riding code plays it";
  }

  auto* controls = game->getComponent<riding::keyboardControls>();
  controls->Stamia = 0;  // exhausted
  t.world.frames(1);
  EXPECT_TRUE(game->child(0)->getComponent<platform::AudioSource>()->isPlaying());

  t.world.prefs().setInt(playerdata::keys::icecek, 1);
  controls->icecek();  // a drink
  EXPECT_TRUE(game->getComponent<platform::AudioSource>()->isPlaying());
}

TEST(TestTrack, TheForestAndItsRocksCollideAndAreNotGround) {
  ridetest::RideWorld world;
  world.load(scenes::buildTestTrack);
  for (const char* name : {"Trunks", "Rocks"}) {
    Node* n = world.engine.find(name);
    ASSERT_NE(n, nullptr) << name;
    auto* c = n->getComponent<platform::MeshCollider>();
    ASSERT_NE(c, nullptr) << name;
    EXPECT_GT(c->indices.size(), 300u) << name;
    EXPECT_NE(n->tag, "Terrain") << name;
  }
  EXPECT_EQ(world.engine.find("TrackSurface")->tag, "Terrain");
}

}  // namespace
