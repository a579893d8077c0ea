// The bicycle's sounds by speed (rolling, wind, chain), the crash sequence sounded once, and
// the "all sound off" choice at scene start.

#include <gtest/gtest.h>

#include "level/ses_control.h"
#include "level/sess.h"
#include "level_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "playerdata/pref_keys.h"
#include "riding/control_hub.h"
#include "riding/kelbo_test.h"
#include "riding/keyboard_controls.h"

namespace {

using platform::AudioSource;
using platform::Node;

// These are raw pointers into one loaded scene, so the LevelWorld that build() filled must outlive
// them. The tests declare the world first for that reason.
struct SoundScene {
  level::sesControl* ses = nullptr;
  platform::RigidBody* body = nullptr;
  riding::KelboTest* kelbo = nullptr;
  riding::keyboardControls* kc = nullptr;
  Node *signal = nullptr, *cameraNode = nullptr;
  AudioSource *roll = nullptr, *wind = nullptr, *wind2 = nullptr, *chain = nullptr, *cry = nullptr;
  std::vector<AudioSource*> impacts;
};

SoundScene build(leveltest::LevelWorld& w) {
  SoundScene s;
  w.load([&](platform::Scene& scene) {
    Node& g = scene.createRoot("gameScenario");
    g.addComponent<riding::controlHub>();
    s.kc = &g.addComponent<riding::keyboardControls>();
    Node& bike = scene.createRoot("rigid_bike");
    s.body = &bike.addComponent<platform::RigidBody>();
    // Gravity would add a downward part to the velocity, and the speed would no longer be the one
    // that ride() sets.
    s.body->useGravity = false;
    s.kelbo = &bike.addComponent<riding::KelboTest>();  // without wheels: only its brake flag is read
    s.signal = &bike.addChild("signal");
    s.cameraNode = &scene.createRoot("camera");
    auto& cam = s.cameraNode->addComponent<platform::Camera>();
    auto source = [&](const char* name) { return &leveltest::addSource(bike.addChild(name)); };
    s.roll = source("roll");
    s.wind = source("wind");
    s.wind2 = source("wind2");
    s.chain = source("chain");
    s.cry = &leveltest::addSource(bike.addChild("cry"), false);
    // The four nodes share one name, so tests reach them by index through `impacts`, in the same
    // order that carpmaSesi receives below.
    for (int i = 0; i < 4; ++i) s.impacts.push_back(&leveltest::addSource(bike.addChild("impact"), false));
    s.ses = &bike.addComponent<level::sesControl>();
    s.ses->bike = s.body;
    s.ses->test = s.signal;
    s.ses->gameSenario = &g;
    s.ses->anaKamera = &cam;
    s.ses->temasSesi = s.roll;
    s.ses->rüzgarSesi = s.wind;
    s.ses->rüzgarSesi2 = s.wind2;
    s.ses->zincirSesi = s.chain;
    s.ses->kazaAdamSes = s.cry;
    s.ses->carpmaSesi.assign(s.impacts.begin(), s.impacts.end());
  });
  return s;
}

// Holds one riding state for `frames` frames. The signal node's scale carries it: x is 0 with the
// front wheel down and 1 in the air, while y and z at 0 mean no crash. The crash tests set y and z
// to 1 themselves.
void ride(leveltest::LevelWorld& w, SoundScene& s, float kmh, float airborne, int frames = 1) {
  s.signal->setLocalScale({airborne, 0, 0});
  for (int i = 0; i < frames; ++i) {
    // Set again before each frame so that the speed stays put. Velocity is in m/s: 36 km/h becomes
    // 10.
    s.body->setVelocity({0, 0, kmh / 3.6f});
    w.frames(1);
  }
}

TEST(BikeSounds, RollingNeedsTheFrontWheelDownAndMoreThan10Kmh) {
  const struct {
    float kmh;
    float airborne;
    bool rolling;
  } cases[] = {{10, 0, false}, {10.1f, 0, true}, {40, 1, false}, {5, 0, false}};
  for (const auto& c : cases) {
    leveltest::LevelWorld w;
    SoundScene s = build(w);
    ride(w, s, 20, 0);  // rolling first, so that each case shows whether it stops
    ride(w, s, c.kmh, c.airborne);
    EXPECT_EQ(s.roll->isPlaying(), c.rolling) << c.kmh << " km/h, airborne " << c.airborne;
    // The volume follows the speed even in the cases where the source is stopped: 40 km/h in the
    // air still gives 0.5.
    EXPECT_NEAR(s.roll->volume, c.kmh / 80, 1e-3) << "volume speed / 80 above 3 km/h";
  }
}

TEST(BikeSounds, WindAbove30KmhInTwoLayersAndFadingBelow) {
  leveltest::LevelWorld w;
  SoundScene s = build(w);
  ride(w, s, 30, 0, 30);
  EXPECT_FALSE(s.wind->isPlaying()) << "30 km/h exactly is no wind";
  // The second layer's volume eases towards its goal, so it gets 120 frames to come within 0.01 of
  // 60 / 120 = 0.5.
  ride(w, s, 60, 0, 120);
  EXPECT_TRUE(s.wind->isPlaying());
  EXPECT_TRUE(s.wind2->isPlaying());
  EXPECT_FLOAT_EQ(s.wind->pitch, 1) << "pitch speed / 60";
  EXPECT_NEAR(s.wind2->volume, 0.5f, 0.01f) << "the second layer settles at speed / 120";
  ride(w, s, 20, 0, 120);
  EXPECT_LT(s.wind->volume, 0.01f);
  EXPECT_LT(s.wind2->volume, 0.01f);
  EXPECT_TRUE(s.wind->isPlaying()) << "the layers keep playing, silent";
}

TEST(BikeSounds, TheChainPlaysFrom4KmhAndFallsSilentUnderTheBrake) {
  leveltest::LevelWorld w;
  SoundScene s = build(w);
  ride(w, s, 3.9f, 0);
  EXPECT_FALSE(s.chain->isPlaying());
  // The chain's limit is inclusive, unlike those of rolling and wind. The pitch expected here is 4
  // / 130 + 0.8, about 0.831.
  ride(w, s, 4, 0);
  EXPECT_TRUE(s.chain->isPlaying());
  EXPECT_NEAR(s.chain->pitch, 4.0f / 130 + 0.8f, 1e-4);
  // The flag is set by hand because this bicycle has no wheels. 20 km/h is well above the chain's
  // limit, so the silence can come from the brake alone.
  s.kelbo->frenActive = true;
  ride(w, s, 20, 0);
  EXPECT_FALSE(s.chain->isPlaying());
  s.kelbo->frenActive = false;
  ride(w, s, 20, 0);
  EXPECT_TRUE(s.chain->isPlaying());
}

TEST(BikeSounds, ACrashIsSoundedOnceWithOneImpactAndTheCryASecondLater) {
  leveltest::LevelWorld w;
  SoundScene s = build(w);
  // Rolling, wind and chain must be sounding before the crash, or the silence checked afterwards
  // would prove nothing.
  ride(w, s, 40, 0, 60);
  s.signal->setLocalScale({0, 1, 1});
  // 10 m/s is 36 km/h, above the limits of all three riding sounds, so low speed cannot be what
  // silences them.
  s.body->setVelocity({0, 0, 10});
  w.frames(1);
  EXPECT_TRUE(s.ses->crashed);
  EXPECT_FALSE(s.kc->enabled()) << "the riding controls stop";
  EXPECT_FALSE(s.cameraNode->activeSelf()) << "the main camera goes off";
  EXPECT_FALSE(s.impacts[0]->isPlaying()) << "entry 0 is never used";
  int impacts = 0;
  for (int i = 1; i <= 3; ++i) impacts += s.impacts[size_t(i)]->isPlaying();
  EXPECT_EQ(impacts, 1);
  EXPECT_TRUE(s.cry->isPlaying()) << "the cry waits, which counts as playing";
  s.body->setVelocity({0, 0, 10});
  w.frames(1);  // the riding sounds fall silent from the frame after the crash
  EXPECT_FALSE(s.roll->isPlaying());
  EXPECT_FALSE(s.chain->isPlaying());
  EXPECT_EQ(s.wind->volume, 0);

  for (auto* i : s.impacts) i->stop();
  // The signal still says crash during these frames, so an impact playing now would be a second
  // one for the same crash.
  w.frames(2);
  for (auto* i : s.impacts) EXPECT_FALSE(i->isPlaying()) << "nothing more while crashed";
  s.ses->clearCrashSound();  // the spawn
  EXPECT_FALSE(s.ses->crashed);
}

// Each launch hears its own order of impacts: 12 crashes in two games (every game builds its
// sounds afresh) play different orders, save one time in 3^12.
TEST(BikeSounds, TheImpactOrderIsNewInEveryGame) {
  // Plays twelve crashes in a world of its own and returns the indices heard as digits, for
  // example "2131...".
  auto order = [] {
    leveltest::LevelWorld w;
    SoundScene s = build(w);
    std::string heard;
    for (int crash = 0; crash < 12; ++crash) {
      ride(w, s, 40, 0, 2);
      s.signal->setLocalScale({0, 1, 1});
      s.body->setVelocity({0, 0, 10});
      w.frames(1);
      for (int i = 1; i <= 3; ++i)
        if (s.impacts[size_t(i)]->isPlaying()) heard += char('0' + i);
      // An impact still playing would be counted again at the next crash, and without
      // clearCrashSound() the next crash would make no new one.
      for (auto* i : s.impacts) i->stop();
      s.ses->clearCrashSound();
    }
    return heard;
  };
  const std::string first = order(), second = order();
  // One digit per crash. Without this check, two games could differ merely because an impact was
  // missing.
  ASSERT_EQ(first.size(), 12u);
  EXPECT_NE(first, second);
}

TEST(SoundSwitch, SoundOffSilencesTheSceneAtStartAndOnLeavesTheVolumeAlone) {
  for (int sound : {0, 1}) {
    leveltest::LevelWorld w;
    // The stored value reads the other way round from its key: 1 silences the scene and 0 leaves
    // the volume at 0.7. It is stored before the load because the component acts at scene start.
    w.prefs().setInt(playerdata::keys::sound, sound);
    w.audio.setMasterVolume(0.7f);
    w.load([](platform::Scene& scene) { scene.createRoot("sound").addComponent<level::sess>(); });
    w.frames(1);
    EXPECT_FLOAT_EQ(w.audio.masterVolume(), sound == 1 ? 0 : 0.7f);
  }
}

}  // namespace
