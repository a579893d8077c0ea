// The race messages byte by byte, what the receiver does with each, the finish trigger, the
// opponent's label and the lead display.

#include <gtest/gtest.h>

#include "online/race_message.h"
#include "online_world.h"
#include "platform/physics/collider.h"
#include "platform/text/text3d.h"
#include "platform/ui/ui_text.h"

using onlinetest::OnlineWorld;
using onlinetest::RaceScene;

namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> b) { return {b.begin(), b.end()}; }

void deliver(const std::vector<uint8_t>& m) {
  online::CokOyuncuBaglanti::Instance()->OnRealTimeMessageReceived(true, "7", m);
}

}  // namespace

TEST(RaceMessages, TheSenderWritesThirteenLittleEndianBytesOnTheirChannels) {
  OnlineWorld w;
  RaceScene r;
  w.load([&](platform::Scene& s) { r = onlinetest::buildRace(s); }, 22);
  w.seconds(0.05);
  ASSERT_GE(w.games.sent.size(), 3u);
  // Scene start: the start message, reliable; then position and rotation, unreliable.
  EXPECT_EQ(w.games.sent[0].bytes, bytes({0x73, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(w.games.sent[0].reliable);
  EXPECT_EQ(w.games.sent[1].bytes[0], 'P');
  EXPECT_FALSE(w.games.sent[1].reliable);
  EXPECT_EQ(w.games.sent[2].bytes[0], 'R');
  EXPECT_FALSE(w.games.sent[2].reliable);

  r.sender->KonumGonder(1.5f, -2.0f, 0.0f);
  EXPECT_EQ(r.sender->GonderilicekVeriler, bytes({0x50, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0}));
  r.sender->BittiYolla();
  EXPECT_EQ(w.games.sent.back().bytes, bytes({0x66, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(w.games.sent.back().reliable);

  // Each physics step: the body's world position then its rotation.
  r.localBody->setPosition({3, 4, 5});
  w.games.sent.clear();
  w.engine.frame(0.02);  // one physics step
  ASSERT_EQ(w.games.sent.size(), 2u);
  const auto m = online::readRaceMessage(w.games.sent[0].bytes);
  ASSERT_TRUE(m);
  EXPECT_FLOAT_EQ(m->values.x, 3);
  EXPECT_FLOAT_EQ(m->values.z, 5);
  EXPECT_EQ(w.games.sent[1].bytes[0], 'R');
}

TEST(RaceMessages, ThePoseGoesOncePerPhysicsStepWhateverTheFrameRate) {
  // A second of game time at 30, 60, 240 and 1000 frames a second: 50 steps, so 50 position
  // and 50 rotation messages at each (one either way for where the frames fall on a step).
  for (double fps : {30.0, 60.0, 240.0, 1000.0}) {
    OnlineWorld w;
    RaceScene r;
    w.load([&](platform::Scene& s) { r = onlinetest::buildRace(s); }, 22);
    w.games.sent.clear();
    for (int i = 0; i < int(fps); ++i) w.engine.frame(1.0 / fps);
    int poses = 0, turns = 0;
    for (const auto& m : w.games.sent) {
      if (m.bytes[0] != 'P' && m.bytes[0] != 'R') continue;  // the start message
      poses += m.bytes[0] == 'P';
      turns += m.bytes[0] == 'R';
      EXPECT_FALSE(m.reliable);
    }
    EXPECT_NEAR(poses, 50, 1) << fps << " frames a second";
    EXPECT_EQ(turns, poses) << fps << " frames a second";
  }
}

TEST(RaceMessages, TheReceiverActsByTypeAndIgnoresShortAndUnknownMessages) {
  OnlineWorld w;
  RaceScene r;
  w.load([&](platform::Scene& s) { r = onlinetest::buildRace(s, false); }, 22);
  w.frames(1);
  r.remoteBody->setPosition({9, 9, 9});
  struct Case {
    const char* what;
    std::vector<uint8_t> msg;
  };
  const Case ignored[] = {
      {"empty", {}},
      {"12 bytes", bytes({0x50, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0})},
      {"unknown type", bytes({0x51, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0})},
      {"lower-case p", bytes({0x70, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0})},
  };
  for (const auto& c : ignored) {
    deliver(c.msg);
    EXPECT_FLOAT_EQ(r.remoteBody->position().x, 9) << c.what;
    EXPECT_FALSE(r.countdown->Basla) << c.what;
    EXPECT_FALSE(r.canvas->children()[15]->activeSelf()) << c.what;
  }
  deliver(bytes({0x50, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0}));
  EXPECT_NEAR(r.remoteBody->position().x, 1.5f, 1e-5);
  EXPECT_NEAR(r.remoteBody->position().y, -2.0f, 1e-5);
  std::vector<uint8_t> rot = {'R'};
  for (float v : {10.0f, 20.0f, 30.0f}) online::appendFloatLE(rot, v);
  deliver(rot);
  EXPECT_NEAR(r.remoteBody->eulerAngles().y, 20.0f, 1e-3);

  deliver(bytes({0x73, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(r.countdown->Basla);
  w.frames(1);  // the countdown takes the raised flag at the end of the frame
  EXPECT_FALSE(r.countdown->Basla);

  const size_t ads = w.calls.interstitialsAt.size();
  deliver(bytes({0x66, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(r.canvas->children()[15]->activeSelf());
  EXPECT_EQ(w.calls.interstitialsAt.size(), ads + 1);
}

TEST(RaceMessages, NothingHappensBeforeTheRaceSceneIsThere) {
  OnlineWorld w;
  w.load([](platform::Scene& s) { s.createRoot("menu"); }, 0);
  deliver(bytes({0x73, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(online::CokOyuncuBaglanti::Instance()->canvas, nullptr);
  // Then the race scene loads: the next message finds its objects.
  RaceScene r;
  w.load([&](platform::Scene& s) { r = onlinetest::buildRace(s, false); }, 22);
  deliver(bytes({0x50, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FLOAT_EQ(r.remoteBody->position().x, 1.0f);
}

// A start sent once reaches a phone still loading the track (its menu has a canvas of its
// own, tagged "canvas" too): it waits for the first message that finds the race scene, so
// that the slower phone's countdown still runs. Without a start first, nothing starts.
TEST(RaceMessages, AStartThatCameBeforeTheRaceSceneStartsItsCountdownThere) {
  for (const bool startFirst : {true, false}) {
    OnlineWorld w;
    w.load([](platform::Scene& s) { s.createRoot("MenuCanvas").tag = "canvas"; }, 0);
    if (startFirst) deliver(bytes({0x73, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}));
    RaceScene r;
    w.load([&](platform::Scene& s) { r = onlinetest::buildRace(s, false); }, 22);
    deliver(bytes({0x50, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.countdown->Basla, startFirst) << "start first: " << startFirst;
    EXPECT_FLOAT_EQ(r.remoteBody->position().x, 1.0f);
  }
}

// The listener outlives scenes: after the race track is loaded again, the messages move the
// new scene's remote rider and the end of the match shows the new scene's panel.
TEST(RaceMessages, TheObjectsOfASceneThatWentAwayAreFoundAgain) {
  OnlineWorld w;
  RaceScene first;
  w.load([&](platform::Scene& s) { first = onlinetest::buildRace(s, false); }, 22);
  deliver(bytes({0x50, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_FLOAT_EQ(first.remoteBody->position().x, 1.0f);
  RaceScene second;
  w.load([&](platform::Scene& s) { second = onlinetest::buildRace(s, false); }, 22);
  second.remoteBody->setPosition({9, 9, 9});
  deliver(bytes({0x50, 0, 0, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FLOAT_EQ(second.remoteBody->position().x, 2.0f);
  RaceScene third;
  w.load([&](platform::Scene& s) { third = onlinetest::buildRace(s, false); }, 22);
  online::CokOyuncuBaglanti::Instance()->OnLeftRoom();  // before any message in this scene
  EXPECT_FALSE(third.canvas->children()[14]->activeSelf());
}

TEST(RaceFinish, TouchingTheFinishTriggerTwiceSendsOneFinishMessage) {
  OnlineWorld w;
  RaceScene r;
  online::bitisyolla* trigger = nullptr;
  platform::Collider* wheel = nullptr;
  w.load(
      [&](platform::Scene& s) {
        r = onlinetest::buildRace(s);
        trigger = &s.createRoot("finishTrigger").addComponent<online::bitisyolla>();
        trigger->cokoyuncu = r.sender;
        wheel = &r.localBody->addComponent<platform::SphereCollider>();
      },
      22);
  w.frames(1);
  auto finishes = [&] {
    return std::count_if(w.games.sent.begin(), w.games.sent.end(), [](const auto& m) { return m.bytes[0] == 'f'; });
  };
  trigger->onTriggerEnter(*wheel);  // the front wheel
  trigger->onTriggerEnter(*wheel);  // the rear wheel, the ragdoll...
  EXPECT_EQ(finishes(), 1);
  EXPECT_FALSE(trigger->once);
}

TEST(RaceLabel, TheOpponentsNameAndOwnName) {
  OnlineWorld w;
  w.games.self = platform::Participant{"1", "Me"};
  w.games.participants = {{"1", "Me"}, {"2", "Rival"}};
  platform::Text3D* label = nullptr;
  online::MPIkinciOyuncu* mp = nullptr;
  w.load(
      [&](platform::Scene& s) {
        platform::Node& n = s.createRoot("labelHolder");
        platform::Node& k = s.createRoot("kim");
        label = &k.addComponent<platform::Text3D>();
        label->text = "scene";
        mp = &n.addComponent<online::MPIkinciOyuncu>();
        mp->kim = &k;
      },
      22);
  w.frames(1);
  EXPECT_EQ(label->text, "Rival");
  EXPECT_EQ(mp->node().name, "Me");
  // Alone in the room: the label keeps its text.
  w.games.participants = {{"1", "Me"}};
  label->text = "kept";
  mp->start();
  EXPECT_EQ(label->text, "kept");
}

TEST(LeadDisplay, AheadBehindAndEqualDistances) {
  struct Case {
    platform::Vec3 own, other;
    const char* text;
    bool green;
  };
  // The finish at the origin.
  const Case cases[] = {
      {{0, 0, 10}, {0, 0, 22.7f}, "1st :12.m", true},
      {{0, 0, 22.7f}, {0, 0, 10}, "2st :12.m", false},
      {{0, 0, 10}, {0, 0, -10}, "2st :20.m", false},  // equally far: second, in red
      {{0, 0, 5}, {0, 0, 5.5f}, "1st :0.m", true},
  };
  for (const auto& c : cases) {
    OnlineWorld w;
    platform::UIText* text = nullptr;
    w.load(
        [&](platform::Scene& s) {
          platform::Node& own = s.createRoot("own");
          own.setPosition(c.own);
          platform::Node& other = s.createRoot("other");
          other.setPosition(c.other);
          platform::Node& finish = s.createRoot("finish");
          platform::Node& te = s.createRoot("lead");
          text = &te.addComponent<platform::UIText>();
          auto& m = own.addComponent<online::multiMesafe>();
          m.OtherPlayer = &other;
          m.Bitis = &finish;
          m.te = &te;
        },
        22);
    w.frames(1);
    EXPECT_EQ(text->text, c.text);
    EXPECT_EQ(text->color.g, c.green ? 1.0f : 0.0f) << c.text;
    EXPECT_EQ(text->color.r, c.green ? 0.0f : 1.0f) << c.text;
  }
}
