// The crash detector (speed threshold, the "Terrain" tag, the signal node, vibration, the
// checkpoint notice and its minute of cooldown) and the checkpoint trigger's rules.

#include <gtest/gtest.h>

#include "level/carp_algila.h"
#include "level/checkpoint.h"
#include "level_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "playerdata/pref_keys.h"

namespace {

namespace keys = playerdata::keys;
using platform::Node;
using platform::Vec3;

// Most of these tests call onTriggerEnter directly, with a chosen speed and collider, and read the
// outcome from the signal node's scale, the vibration count, the notice and the stored
// preferences. One test lets the physics deliver the contact instead, to show that the detector is
// reached that way too. The detector and the checkpoints meet in the "check" preference: a
// checkpoint writes its number there, and the detector shows its notice after a crash if one is
// stored. The notice also depends on the game clock, which passClock moves on.
struct CrashScene {
  level::carpAlgila* detector = nullptr;
  platform::RigidBody* body = nullptr;
  Node *signal = nullptr, *notice = nullptr;
  platform::Collider *rock = nullptr, *ground = nullptr;
};

// The scene index is a parameter because the detector treats the online race track, 22,
// differently. The signal starts at zero so that a raised flag comes from the test, and the notice
// starts hidden.
CrashScene buildCrash(leveltest::LevelWorld& w, int sceneIndex = 3) {
  CrashScene s;
  w.load(
      [&](platform::Scene& scene) {
        Node& bike = scene.createRoot("rigid_bike");
        s.body = &bike.addComponent<platform::RigidBody>();
        s.body->useGravity = false;
        bike.addComponent<platform::BoxCollider>();
        s.signal = &bike.addChild("signal");
        s.signal->setLocalScale({0, 0, 0});
        Node& sensor = bike.addChild("crashSensor");
        s.detector = &sensor.addComponent<level::carpAlgila>();
        s.detector->bikeRigid = s.body;
        s.detector->test = s.signal;
        s.notice = &scene.createRoot("checkpointNotice");
        s.notice->setActive(false);
        s.detector->Checkkk = s.notice;
        Node& rock = scene.createRoot("rock");
        // Rock and ground stand 50 m to either side of the bicycle, which moves along z, so the
        // physics brings about no contact of its own. They serve as arguments for hit.
        rock.setPosition({50, 0, 0});
        s.rock = &rock.addComponent<platform::BoxCollider>();
        Node& ground = scene.createRoot("ground");
        ground.tag = "Terrain";
        ground.setPosition({-50, 0, 0});
        s.ground = &ground.addComponent<platform::BoxCollider>();
      },
      sceneIndex);
  w.frames(1);
  return s;
}

// Moves the game clock on by `s` seconds quickly (fast time, nothing else in the scene).
void passClock(leveltest::LevelWorld& w, double s) {
  w.engine.time().setTimeScale(50);
  // seconds() stops at the first frame that reaches the target, so at this scale it may overshoot
  // by a good part of a second. The waits in the tests leave room for that around the 60 s limit.
  w.seconds(s);
  w.engine.time().setTimeScale(1);
}

void hit(CrashScene& s, float kmh, platform::Collider& with) {
  // The detector reads the speed from the body at the moment of contact, so the velocity has to be
  // set first.
  s.body->setVelocity({0, 0, kmh / 3.6f});
  s.detector->onTriggerEnter(with);
}

// The speed is rounded to one decimal before it is compared, so 15.54 becomes 15.5 and is no
// crash, while 15.56 becomes 15.6 and is one. Terrain is exempt even at 60 km/h. Each case has a
// fresh world, so flags and vibrations start from zero.
TEST(CrashDetector, ACrashIsAContactAbove15Point5KmhWithAnythingButTerrain) {
  const struct {
    float kmh;
    bool terrain;
    bool crash;
  } cases[] = {{15.5f, false, false}, {15.54f, false, false}, {15.56f, false, true},
               {15.6f, false, true},  {60, true, false},      {3, false, false}};
  for (const auto& c : cases) {
    leveltest::LevelWorld w;
    CrashScene s = buildCrash(w);
    // With x at 1, the copy of x into y can be told from a y left untouched.
    s.signal->setLocalScale({1, 0, 0});  // front wheel off the ground
    hit(s, c.kmh, c.terrain ? *s.ground : *s.rock);
    EXPECT_NEAR(s.detector->speed(), std::round(c.kmh * 10) / 10, 1e-4) << "the speed is kept in every case";
    const Vec3 flags = s.signal->localScale();
    if (c.crash) {
      EXPECT_EQ(flags.z, 1) << c.kmh;
      EXPECT_EQ(flags.y, 1) << "y takes x";
      EXPECT_EQ(flags.x, 1);
      EXPECT_EQ(w.vibrations, 1);
    } else {
      EXPECT_EQ(flags.z, 0) << c.kmh << (c.terrain ? " on terrain" : "");
      EXPECT_EQ(flags.y, 0);
      EXPECT_EQ(w.vibrations, 0);
    }
  }
}

TEST(CrashDetector, VibratesOnlyWithVibOnAndForEveryQualifyingContact) {
  leveltest::LevelWorld w;
  CrashScene s = buildCrash(w);
  hit(s, 30, *s.rock);
  hit(s, 30, *s.rock);
  EXPECT_EQ(w.vibrations, 2);
  // A stored 1 switches vibration off; with nothing stored it is on. The crash flag does not
  // depend on it.
  w.prefs().setInt(keys::vib, 1);
  hit(s, 30, *s.rock);
  EXPECT_EQ(w.vibrations, 2);
  EXPECT_EQ(s.signal->localScale().z, 1);
}

TEST(CrashDetector, TheCheckpointNoticeShowsAtMostOnceAMinuteOfGameClockAfterACheckpoint) {
  leveltest::LevelWorld w;
  CrashScene s = buildCrash(w);
  // 61 s puts the clock beyond the cooldown, so the missing checkpoint is all that holds the
  // notice back in the first hit.
  passClock(w, 61);
  hit(s, 30, *s.rock);
  EXPECT_FALSE(s.notice->activeSelf()) << "no checkpoint passed yet";

  w.prefs().setInt(keys::check, 1);
  hit(s, 30, *s.rock);
  EXPECT_TRUE(s.notice->activeSelf());
  EXPECT_NEAR(w.prefs().getFloat(keys::olum), w.clock(), 0.05);
  const float firstAt = w.prefs().getFloat(keys::olum);

  s.notice->setActive(false);
  passClock(w, 30);
  hit(s, 30, *s.rock);
  EXPECT_FALSE(s.notice->activeSelf()) << "30 s after the first";
  // A crash within the minute leaves the stored time alone, so it does not lengthen the wait. The
  // next one comes 30 + 31 = 61 s after the notice and shows it again.
  EXPECT_EQ(w.prefs().getFloat(keys::olum), firstAt);

  passClock(w, 31);
  hit(s, 30, *s.rock);
  EXPECT_TRUE(s.notice->activeSelf()) << "more than 60 s after the first";
}

TEST(CrashDetector, NoNoticeWithAdvertsOffNorOnTheRaceTrackButTheCrashStillCounts) {
  for (int variant = 0; variant < 2; ++variant) {
    leveltest::LevelWorld w;
    CrashScene s = buildCrash(w, variant == 0 ? 3 : 22);
    if (variant == 0) w.prefs().setInt(keys::Reklam, 1);
    // A stored checkpoint and 61 s on the clock meet the other conditions for the notice, so its
    // absence comes from the variant alone: adverts off in scene 3, or the race track with adverts
    // left on.
    w.prefs().setInt(keys::check, 2);
    passClock(w, 61);
    hit(s, 30, *s.rock);
    EXPECT_FALSE(s.notice->activeSelf()) << variant;
    EXPECT_EQ(s.signal->localScale().z, 1);
    EXPECT_EQ(w.vibrations, 1);
  }
}

TEST(CrashDetector, ARealContactWithARockFiresThroughThePhysics) {
  leveltest::LevelWorld w;
  CrashScene s;
  w.load([&](platform::Scene& scene) {
    Node& bike = scene.createRoot("rigid_bike");
    s.body = &bike.addComponent<platform::RigidBody>();
    s.body->useGravity = false;
    bike.addComponent<platform::BoxCollider>();
    s.signal = &bike.addChild("signal");
    s.signal->setLocalScale({0, 0, 0});
    Node& sensor = bike.addChild("crashSensor");
    // If the sensor were no larger than the frame, the rock would stop the bicycle before
    // overlapping it, and no trigger would fire.
    auto& volume = sensor.addComponent<platform::BoxCollider>();
    volume.size = {1.6f, 1.6f, 1.6f};  // reaches beyond the frame, which the rock stops
    volume.isTrigger = true;
    s.detector = &sensor.addComponent<level::carpAlgila>();
    s.detector->bikeRigid = s.body;
    s.detector->test = s.signal;
    Node& rock = scene.createRoot("rock");
    rock.setPosition({0, 0, 5});
    rock.addComponent<platform::BoxCollider>();
  });
  s.body->setVelocity({0, 0, 10});  // 36 km/h towards the rock
  // At 10 m/s the 5 m to the rock take at most half a second, so one second is enough.
  w.seconds(1);
  EXPECT_EQ(s.signal->localScale().z, 1);
}

struct CheckScene {
  level::checkpoint *one = nullptr, *two = nullptr;
  platform::AudioSource *oneSound = nullptr, *twoSound = nullptr;
  platform::Collider* wheel = nullptr;
};

// The checkpoints have no colliders, and the wheel is just the argument for onTriggerEnter. Each
// sound source sits on its checkpoint's own node, with no field to wire.
CheckScene buildChecks(leveltest::LevelWorld& w) {
  CheckScene s;
  w.load([&](platform::Scene& scene) {
    Node& a = scene.createRoot("checkpoint1");
    s.one = &a.addComponent<level::checkpoint>();
    s.one->Check = 1;
    s.oneSound = &leveltest::addSource(a, false);
    Node& b = scene.createRoot("checkpoint2");
    s.two = &b.addComponent<level::checkpoint>();
    s.two->Check = 2;
    s.twoSound = &leveltest::addSource(b, false);
    Node& wheel = scene.createRoot("wheel");
    wheel.setPosition({0, 50, 0});
    s.wheel = &wheel.addComponent<platform::SphereCollider>();
  });
  w.frames(1);
  return s;
}

TEST(Checkpoint, RecordsTheLastPassedOnceUntilRearmed) {
  leveltest::LevelWorld w;
  CheckScene s = buildChecks(w);
  s.one->onTriggerEnter(*s.wheel);
  EXPECT_EQ(w.prefs().getInt(keys::check), 1);
  EXPECT_FALSE(s.one->once);
  EXPECT_TRUE(s.oneSound->isPlaying());

  s.two->onTriggerEnter(*s.wheel);
  EXPECT_EQ(w.prefs().getInt(keys::check), 2);
  // Were the first checkpoint still armed, this would move the stored number back from 2 to 1.
  s.one->onTriggerEnter(*s.wheel);
  EXPECT_EQ(w.prefs().getInt(keys::check), 2) << "a checkpoint already passed does not count again";

  // A restart at 2 re-arms both; riding back through 1 moves "check" back.
  s.one->rearm();
  s.two->rearm();
  s.one->onTriggerEnter(*s.wheel);
  EXPECT_EQ(w.prefs().getInt(keys::check), 1);
}

// This is the case of a rider put back at the stored checkpoint: being there again is not a new
// passing, so once stays true and nothing sounds.
TEST(Checkpoint, EnteringTheCheckpointAlreadyStoredLeavesItArmedAndSilent) {
  leveltest::LevelWorld w;
  CheckScene s = buildChecks(w);
  w.prefs().setInt(keys::check, 2);
  s.two->onTriggerEnter(*s.wheel);
  EXPECT_TRUE(s.two->once);
  EXPECT_FALSE(s.twoSound->isPlaying());
}

}  // namespace
