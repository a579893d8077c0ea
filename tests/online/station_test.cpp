// The online board's working parts: the builder links the buttons, the status line, the rows
// and the matchmaking panel to one manager, taking the board's own objects where it has them.

#include <gtest/gtest.h>

#include "online_world.h"
#include "platform/core/engine_internals.h"
#include "platform/text/text3d.h"
#include "scenes/online_station.h"

using onlinetest::OnlineWorld;

namespace {

// Looks at direct children only. Each name comparison adds 0 or 1, so a result of 1 means the
// child is neither missing nor doubled.
int childrenNamed(const platform::Node& n, const std::string& name) {
  int count = 0;
  for (const auto& c : n.children()) count += c->name == name;
  return count;
}

std::string text3d(const platform::Node* n) { return n ? n->getComponent<platform::Text3D>()->text : "<none>"; }

}  // namespace

// The station starts with no children, so whatever the test finds or taps was put there by
// addOnlineStation. The taps run in sequence on one world, and the records in w.games pile up from
// one to the next.
TEST(OnlineStation, ABareBoardGetsButtonsRowsAndAPanelThatSearchAndGoBack) {
  OnlineWorld w;
  platform::Node* station = nullptr;
  online::CokOyuncuBaglanti* manager = nullptr;
  w.load(
      [&](platform::Scene& s) {
        station = &s.createRoot("Station.online");
        manager = &scenes::addOnlineStation(*station, nullptr);
      },
      0);
  w.frames(1);
  ASSERT_TRUE(manager);
  // Exactly one of each: 0 would mean the builder left a part out, 2 that it made a part twice.
  for (const char* name : {"quickMatch", "playWitfFriends", "invations", "SkorTahtasi", "te", "Sira1", "Sira2", "Sira3",
                           "Panel", "CokOyuncuBaglanti"})
    EXPECT_EQ(childrenNamed(*station, name), 1) << name;
  // Compares node addresses, so the manager must hold the station's own child and not a lookalike.
  EXPECT_EQ(manager->te, station->find("te"));
  EXPECT_EQ(manager->Sira3, station->find("Sira3"));
  ASSERT_TRUE(manager->Panel);
  // Hidden at first, which lets the later check tie the panel's appearance to the quick match tap.
  EXPECT_FALSE(manager->Panel->activeSelf());

  // Signed in: the board's status line says so.
  ASSERT_FALSE(w.games.authWaiters.empty());
  // Plays the service's answer by hand: the waiting sign-in callback is called with success.
  w.games.authWaiters[0](true);
  EXPECT_EQ(text3d(manager->te), "Baglanildi");

  // Quick match: the panel and its text; its back control leaves and hides it.
  platform::EngineInternals::dispatchTap(w.engine, *station->find("quickMatch"));
  ASSERT_EQ(w.games.rooms.size(), 1u);
  EXPECT_EQ(w.games.rooms[0].kind, "quick");
  EXPECT_TRUE(manager->Panel->activeSelf());
  EXPECT_EQ(text3d(manager->te), "Es Araniyor");
  // The back control is looked up under the panel, so it has to be the panel's child.
  platform::EngineInternals::dispatchTap(w.engine, *manager->Panel->find("BackMulti"));
  EXPECT_FALSE(manager->Panel->activeSelf());
  EXPECT_EQ(w.games.leaves, 1);

  platform::EngineInternals::dispatchTap(w.engine, *station->find("invations"));
  // The quick match request is still at index 0, so the newest one is read from the back.
  EXPECT_EQ(w.games.rooms.back().kind, "inbox");
  EXPECT_EQ(text3d(manager->te), "Davetlere Bak");
  platform::EngineInternals::dispatchTap(w.engine, *station->find("playWitfFriends"));
  EXPECT_EQ(w.games.rooms.back().kind, "invite");
  platform::EngineInternals::dispatchTap(w.engine, *station->find("SkorTahtasi"));
  EXPECT_EQ(w.games.leaderboardScreens, 1);
}

TEST(OnlineStation, TheBoardsOwnButtonsAndTextsAreTheOnesLinked) {
  OnlineWorld w;
  platform::Node *station = nullptr, *quick = nullptr, *status = nullptr, *row2 = nullptr;
  online::CokOyuncuBaglanti* manager = nullptr;
  w.load(
      [&](platform::Scene& s) {
        station = &s.createRoot("Station.online");
        // These children exist before addOnlineStation runs, which is what gives it something to
        // adopt.
        quick = &station->addChild("quickMatch");
        status = &station->addChild("te");
        status->addComponent<platform::Text3D>();
        row2 = &station->addChild("Sira2");
        row2->addComponent<platform::Text3D>();
        manager = &scenes::addOnlineStation(*station, nullptr);
      },
      0);
  w.frames(1);
  // A count of 1 shows no second object was added beside the board's own; the pointer checks below
  // show that the existing one was linked.
  EXPECT_EQ(childrenNamed(*station, "quickMatch"), 1);
  EXPECT_EQ(childrenNamed(*station, "te"), 1);
  EXPECT_EQ(childrenNamed(*station, "Sira2"), 1);
  EXPECT_EQ(manager->te, status);
  EXPECT_EQ(manager->Sira2, row2);
  // The test added this node without components, so the quickMatch on it came from the builder.
  ASSERT_TRUE(quick->getComponent<online::quickMatch>());
  EXPECT_EQ(quick->getComponent<online::quickMatch>()->CokOyuncu, manager);
}

TEST(OnlineStation, TheFurtherControlsInviteAddSignOutAndTheInvitationNoticeDeclines) {
  OnlineWorld w;
  platform::Node *station = nullptr, *invitation = nullptr, *from = nullptr;
  online::CokOyuncuBaglanti* manager = nullptr;
  bool menuBuilt = false;
  w.load(
      [&](platform::Scene& s) {
        // Set on every build of the scene. Cleared before the sign-out, it can only become true
        // again through another build.
        menuBuilt = true;
        station = &s.createRoot("Station.online");
        for (const char* name : {"DavetEt", "AddFriend", "CikisYap"}) station->addChild(name);
        invitation = &station->addChild("Invitation");
        from = &invitation->addChild("from");
        from->addComponent<platform::Text3D>();
        invitation->addChild("RedEt");
        invitation->addChild("KabulEt");
        manager = &scenes::addOnlineStation(*station, nullptr);
      },
      0);
  w.frames(1);
  // RedEt and KabulEt are children of the notice, hence the second lookup. A failed ASSERT_TRUE
  // leaves only this lambda, and the test itself goes on.
  auto tap = [&](const char* name) {
    platform::Node* n = station->find(name);
    if (!n) n = invitation->find(name);
    ASSERT_TRUE(n) << name;
    platform::EngineInternals::dispatchTap(w.engine, *n);
  };

  tap("DavetEt");  // the invite screen for one to three opponents, with a fresh listener
  ASSERT_EQ(w.games.rooms.size(), 1u);
  EXPECT_EQ(w.games.rooms[0].kind, "invite");
  EXPECT_EQ(w.games.rooms[0].minOpponents, 1u);
  EXPECT_EQ(w.games.rooms[0].maxOpponents, 3u);
  // sInstance is read after the tap, so the listener is compared with the instance current by
  // then, not with the manager kept from the build.
  EXPECT_EQ(w.games.rooms[0].listener, online::CokOyuncuBaglanti::sInstance);
  tap("AddFriend");
  EXPECT_EQ(w.games.addFriendScreens, 1);

  // No invitation: no notice. One that came without automatic acceptance: its inviter shows;
  // the leaderboard screen leaves it waiting; declining sends its id and takes the notice away.
  EXPECT_FALSE(invitation->activeSelf());
  // Of these values, "Bbb" must turn up in the notice's text and "42" in the declined list.
  w.games.config.invitationDelegate({"42", {"7", "Bbb"}, 0}, false);
  w.frames(1);
  EXPECT_TRUE(invitation->activeSelf());
  EXPECT_EQ(text3d(from), "Bbb");
  tap("KabulEt");
  EXPECT_EQ(w.games.leaderboardScreens, 1);
  // A frame passes before the check, so a notice that was going to vanish after the tap would have
  // had its chance.
  w.frames(1);
  EXPECT_TRUE(invitation->activeSelf());
  EXPECT_TRUE(w.games.declined.empty());
  tap("RedEt");
  EXPECT_EQ(w.games.declined, std::vector<std::string>{"42"});
  w.frames(1);
  EXPECT_FALSE(invitation->activeSelf());
  tap("RedEt");  // nothing waits any more
  EXPECT_EQ(w.games.declined.size(), 1u);

  // Signing out loads the main menu afresh.
  menuBuilt = false;
  tap("CikisYap");
  // A rebuild assigns station, invitation and from anew, so the checks after this frame read only
  // the counter and the flag.
  w.frames(1);
  EXPECT_EQ(w.games.signOuts, 1);
  EXPECT_TRUE(menuBuilt);
}
