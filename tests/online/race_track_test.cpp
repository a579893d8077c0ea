// The race track as built, with the online pieces the protocol relies on: the start message
// starts its countdown, the remote bicycle follows position messages smoothly, the finish
// line sends the finish message once, a received finish shows the opponent-finished panel,
// the end of the match the match-over panel; the lead display writes its text.

#include <gtest/gtest.h>

#include "online/race_message.h"
#include "online_world.h"
#include "platform/text/text3d.h"
#include "platform/ui/ui_text.h"
#include "scenes/level_scene.h"

using onlinetest::OnlineWorld;

namespace {

std::vector<uint8_t> message(uint8_t type, platform::Vec3 v) {
  std::vector<uint8_t> m = {type};
  for (float f : {v.x, v.y, v.z}) online::appendFloatLE(m, f);
  return m;
}

}  // namespace

TEST(RaceTrack, OnlinePiecesWorkOnTheBuiltTrack) {
  OnlineWorld w;
  w.games.self = platform::Participant{"1", "Me"};
  w.games.participants = {{"1", "Me"}, {"2", "Rival"}};
  w.load(scenes::buildRaceTrack, 22);
  w.frames(2);
  // The start message went out at scene start, reliable; poses follow every frame.
  ASSERT_FALSE(w.games.sent.empty());
  EXPECT_EQ(w.games.sent[0].bytes[0], online::kStart);
  EXPECT_TRUE(w.games.sent[0].reliable);
  EXPECT_EQ(w.games.sent.back().bytes[0], online::kRotation);

  platform::Node* remoteRoot = w.engine.findWithTag("iki");
  platform::Node* canvas = w.engine.findWithTag("canvas");
  ASSERT_TRUE(remoteRoot && canvas);
  ASSERT_GE(canvas->childCount(), 16);
  EXPECT_EQ(canvas->children()[14]->name, "MatchOverPanel");
  EXPECT_EQ(canvas->children()[15]->name, "OpponentFinishedPanel");
  platform::Node* remote = remoteRoot->children()[0].get();
  auto* label = remote->getComponentInChildren<online::MPIkinciOyuncu>();
  ASSERT_TRUE(label && label->kim);
  EXPECT_EQ(label->kim->getComponent<platform::Text3D>()->text, "Rival");
  EXPECT_EQ(label->node().name, "Me");

  auto* l = online::CokOyuncuBaglanti::Instance();
  auto* countdown = canvas->getComponent<level::gerisay>();
  ASSERT_TRUE(countdown);
  l->OnRealTimeMessageReceived(true, "2", message(online::kStart, {1, 0, 0}));
  w.frames(1);
  EXPECT_FALSE(countdown->Basla) << "the countdown took the start";

  // A position 3 m ahead of where the remote stands: the remote bicycle (kinematic) goes there.
  const platform::Vec3 from = remote->position();
  const platform::Vec3 to = from + platform::Vec3{0, 0, 3};
  l->OnRealTimeMessageReceived(false, "2", message(online::kPosition, {to.x, to.y, to.z}));
  w.frames(30);
  EXPECT_NEAR((remote->position() - to).z, 0.0f, 1e-3f);
  EXPECT_NEAR((remote->position() - to).x, 0.0f, 1e-3f);

  // The lead display has its text.
  const auto* lead = canvas->findDeep("LeadText")->getComponent<platform::UIText>();
  EXPECT_TRUE(lead->text.rfind("1st :", 0) == 0 || lead->text.rfind("2st :", 0) == 0) << lead->text;

  // The opponent finished; then the match ends.
  l->OnRealTimeMessageReceived(true, "2", message(online::kFinish, {1, 0, 0}));
  EXPECT_TRUE(canvas->children()[15]->activeSelf());
  l->OnPeersDisconnected({"2"});
  EXPECT_TRUE(canvas->children()[14]->activeSelf());
  EXPECT_EQ(w.games.leaves, 1);
}
