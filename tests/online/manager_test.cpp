// The online-play manager: sign-in status, matchmaking requests and their listeners,
// invitations, room notifications, and the leaderboard rows.

#include <gtest/gtest.h>

#include "level/level_selection.h"
#include "menus/camera_menu.h"
#include "online_world.h"
#include "platform/render/camera.h"
#include "platform/text/text3d.h"
#include "platform/ui/ui_text.h"
#include "protocol/boards.h"
#include "scenes/level_table.h"

using online::CokOyuncuBaglanti;
using onlinetest::OnlineWorld;

namespace {

// Pointers into the scene that buildMenu loads. The scene owns the objects, so none of these may
// be followed once another scene has replaced it.
struct Menu {
  CokOyuncuBaglanti* manager = nullptr;
  platform::Node *panel = nullptr, *status = nullptr;
  platform::Text3D *row1 = nullptr, *row2 = nullptr, *row3 = nullptr;
  level::singleSagsol* selector = nullptr;
};

// The main menu's online panel: the manager with its panel, status line and three rows.
void buildMenu(OnlineWorld& w, Menu& m) {
  w.load(
      [&](platform::Scene& s) {
        platform::Node& root = s.createRoot("OnlineManager");
        m.panel = &s.createRoot("Panel");
        m.panel->setActive(false);
        m.status = &s.createRoot("status");
        m.status->addComponent<platform::UIText>().text = "scene";
        auto row = [&](const char* n) {
          auto& t = s.createRoot(n).addComponent<platform::Text3D>();
          t.text = std::string("old ") + n;
          return &t;
        };
        m.row1 = row("Sira1");
        m.row2 = row("Sira2");
        m.row3 = row("Sira3");
        // Fields before creation, as a scene sets them.
        auto& c = root.addComponent<CokOyuncuBaglanti>();
        c.Panel = m.panel;
        c.te = m.status;
        c.Sira1 = &m.row1->node();
        c.Sira2 = &m.row2->node();
        c.Sira3 = &m.row3->node();
        m.selector = &s.createRoot("selector").addComponent<level::singleSagsol>();
        c.pro = m.selector;
        m.manager = &c;
      },
      0);
}

std::string status(const Menu& m) { return m.status->getComponent<platform::UIText>()->text; }

}  // namespace

TEST(OnlineManager, CreationSignsInConfiguresAndMakesAListener) {
  OnlineWorld w;
  // Holding the earlier listener keeps its memory in use, so the new one cannot get the same
  // address and make the comparison below fail by chance.
  auto before = CokOyuncuBaglanti::sInstance;
  Menu m;
  buildMenu(w, m);
  EXPECT_EQ(w.games.authentications, 1);
  EXPECT_EQ(w.games.activations, 1);
  EXPECT_TRUE(w.games.debug);
  EXPECT_TRUE(w.games.config.invitationDelegate);
  EXPECT_NE(CokOyuncuBaglanti::sInstance, before);
  // Instance() is the listener, a separate object from the manager component in the scene, so it
  // can outlive the menu.
  EXPECT_NE(CokOyuncuBaglanti::Instance(), m.manager);
  ASSERT_EQ(w.games.authWaiters.size(), 1u);
  w.games.authWaiters[0](true);
  EXPECT_EQ(status(m), "Baglanildi");
  // The fake keeps the callback, so the same one can report the other outcome; the status line
  // follows the latest call.
  w.games.authWaiters[0](false);
  EXPECT_EQ(status(m), "Baglantida Hata");
}

TEST(OnlineManager, QuickMatchTwiceMakesTwoListenersThatKeepTheirRooms) {
  OnlineWorld w;
  Menu m;
  buildMenu(w, m);
  m.manager->EsBul();
  EXPECT_TRUE(m.panel->activeSelf());
  EXPECT_EQ(status(m), "Es Araniyor");
  m.manager->EsBul();
  ASSERT_EQ(w.games.rooms.size(), 2u);
  const auto& first = w.games.rooms[0];
  EXPECT_EQ(first.kind, "quick");
  EXPECT_EQ(first.minOpponents, 1u);
  EXPECT_EQ(first.maxOpponents, 1u);
  EXPECT_EQ(first.variant, 0u);
  EXPECT_NE(first.listener, w.games.rooms[1].listener);
  // sInstance is the listener of the newest request; the earlier one lives on through the copy
  // held by the recorded room.
  EXPECT_EQ(w.games.rooms[1].listener, CokOyuncuBaglanti::sInstance);
  // The first request's failed room still reaches the first listener: it leaves the room and
  // the menu stays with its status text.
  first.listener->OnRoomConnected(false);
  EXPECT_EQ(w.games.leaves, 1);
  EXPECT_EQ(status(m), "Es Araniyor");
  EXPECT_EQ(w.engine.scenes().activeSceneIndex(), 0);
}

TEST(OnlineManager, AnErrorOfTheRequestShowsInTheStatusLine) {
  OnlineWorld w;
  Menu m;
  buildMenu(w, m);
  // Makes the fake throw from CreateQuickGame and AcceptFromInbox; the manager has to turn the
  // exception into status text instead of letting it reach the caller.
  w.games.failRooms = true;
  m.manager->EsBul();
  // What failed, then why; never the exception's type.
  EXPECT_EQ(status(m).rfind("Quick match failed: ", 0), 0u) << status(m);
  EXPECT_NE(status(m).find("room refused"), std::string::npos) << status(m);
  EXPECT_TRUE(m.panel->activeSelf());
  m.manager->CheckInvitation();
  EXPECT_EQ(status(m).rfind("Invitation inbox failed: ", 0), 0u) << status(m);
  EXPECT_NE(status(m).find("inbox refused"), std::string::npos) << status(m);
  w.games.failRooms = false;
  m.manager->CheckInvitation();
  EXPECT_EQ(status(m), "Davetlere Bak");
  EXPECT_EQ(w.games.rooms.back().kind, "inbox");
}

TEST(OnlineManager, InviteScreensWithOneOrUpToThreeOpponents) {
  OnlineWorld w;
  Menu m;
  buildMenu(w, m);
  const auto listener = CokOyuncuBaglanti::sInstance;
  m.manager->PlaywithFriend();
  EXPECT_EQ(w.games.rooms.back().maxOpponents, 1u);
  EXPECT_EQ(w.games.rooms.back().listener, listener) << "no fresh listener for the one-friend screen";
  m.manager->DavetEt();
  EXPECT_EQ(w.games.rooms.back().maxOpponents, 3u);
  // DavetEt, unlike PlaywithFriend, replaces the listener; the copy taken at the top is still
  // held, so a new listener must have another address.
  EXPECT_NE(w.games.rooms.back().listener, listener);
}

TEST(OnlineManager, InvitationsAutoAcceptedOrStoredDeclinedButNotAcceptedByKabulEt) {
  OnlineWorld w;
  Menu m;
  buildMenu(w, m);
  platform::Invitation inv{"41", {"9", "Friend"}, 0};
  // The flag decides: false stores the invitation in mIncomingInvitation, true accepts it at once,
  // as with 42 below.
  w.games.config.invitationDelegate(inv, false);
  ASSERT_TRUE(m.manager->mIncomingInvitation);
  EXPECT_EQ(m.manager->mIncomingInvitation->InvitationId, "41");
  m.manager->KabulEt();
  EXPECT_EQ(w.games.leaderboardScreens, 1);
  EXPECT_TRUE(w.games.rooms.empty()) << "KabulEt accepted the invitation";
  // The id to decline comes from the stored invitation, as RedEt takes no argument.
  m.manager->RedEt();
  EXPECT_EQ(w.games.declined, std::vector<std::string>{"41"});

  // The race scene has to be registered before the room connects, because the listener then asks
  // for scene 22.
  w.engine.scenes().registerScene(22, "race", [](platform::Scene& s) { s.createRoot("track"); });
  w.games.config.invitationDelegate({"42", {"9", "Friend"}, 0}, true);
  ASSERT_EQ(w.games.rooms.size(), 1u);
  EXPECT_EQ(w.games.rooms[0].kind, "accept");
  EXPECT_EQ(w.games.rooms[0].invitationId, "42");
  // The room connects: the race track loads without a tap.
  w.games.rooms[0].listener->OnRoomConnected(true);
  w.frames(1);
  EXPECT_EQ(w.engine.scenes().activeSceneIndex(), 22);
}

TEST(OnlineManager, EveryEndOfMatchShowsTheMatchOverPanelAndLeaves) {
  for (int kind = 0; kind < 4; ++kind) {
    OnlineWorld w;
    onlinetest::RaceScene r;
    w.load([&](platform::Scene& s) { r = onlinetest::buildRace(s, false); }, 22);
    CokOyuncuBaglanti* l = CokOyuncuBaglanti::Instance();
    // Thirteen bytes are a full race message, and type 0 is none of the known types, so nothing
    // but the lookup happens. Without it the listener knows no canvas and OnLeftRoom would show no
    // panel.
    l->OnRealTimeMessageReceived(false, "2", std::vector<uint8_t>(13, 0));  // finds the canvas
    switch (kind) {
      case 0:
        l->OnLeftRoom();
        break;
      case 1:
        l->OnParticipantLeft({"2", "Rival"});
        break;
      case 2:
        l->OnPeersConnected({"3"});
        break;
      case 3:
        l->OnPeersDisconnected({"2"});
        break;
    }
    // buildRace makes panels 14 and 15 inactive, so an active panel 14 was shown by the callback.
    EXPECT_TRUE(r.canvas->children()[14]->activeSelf()) << kind;
    EXPECT_EQ(w.games.leaves, 1) << kind;
  }
  // Without a race canvas known the room is still left.
  OnlineWorld w;
  CokOyuncuBaglanti::Instance()->OnPeersDisconnected({"2"});
  EXPECT_EQ(w.games.leaves, 1);
}

TEST(OnlineManager, BackAndSignOut) {
  OnlineWorld w;
  Menu m;
  buildMenu(w, m);
  m.panel->setActive(true);
  m.manager->BackMulti();
  EXPECT_FALSE(m.panel->activeSelf());
  EXPECT_EQ(w.games.leaves, 1);
  m.manager->CikisYap();
  EXPECT_EQ(w.games.signOuts, 1);
}

TEST(OnlineLeaderboard, RowFormat) {
  struct Case {
    int rank;
    int64_t ms;
    const char* text;
  };
  // The parts are minutes, seconds and milliseconds without zero padding: 65030 ms is 1 min, 5 s
  // and 30 ms, hence 1:5:30. Rank 1 has a leading space here, ranks 2 and 3 have none.
  const Case cases[] = {
      {1, 65030, " 1-Rider 1:5:30"},
      {2, 600000, "2-Rider 10:0:0"},
      {3, 3599999, "3-Rider 59:59:999"},
      {1, 0, " 1-Rider 0:0:0"},
  };
  for (const auto& c : cases) EXPECT_EQ(CokOyuncuBaglanti::rowText(c.rank, "Rider", c.ms), c.text);
}

TEST(OnlineLeaderboard, RefreshEveryTwoSecondsFillsTheRowsOfTheSelectedLevel) {
  OnlineWorld w;
  Menu m;
  buildMenu(w, m);
  m.selector->sayi = 4;
  // Just past the two-second period, so that one refresh has happened and not two; each later step
  // of two seconds then crosses one more period.
  w.seconds(2.05);
  ASSERT_EQ(w.games.scoreRequests.size(), 1u);
  // The selection counts from 0 and the board endings from 1, so selection 4 asks for the board
  // ending in 05 and 20 for the one ending in 21.
  EXPECT_EQ(w.games.scoreRequests[0].board, "CgkIt9rv3lYQEAIQ05");
  EXPECT_EQ(w.games.scoreRequests[0].rows, 3);
  EXPECT_TRUE(w.games.scoreRequests[0].weekly);
  // Has to be set before the scores arrive: the rows need names, and the fake's LoadUsers answers
  // inside the call with whatever profiles holds then.
  w.games.profiles = {{"10", "Ann"}, {"11", "Bob"}};
  // Four scores for three rows: user 12 has no profile, and the second score of user 10, at rank
  // 4, must not overwrite row 1.
  platform::LeaderboardScoreData d{"CgkIt9rv3lYQEAIQ05",
                                   true,
                                   {{"10", 1, "65030", 65030},
                                    {"11", 2, "600000", 600000},
                                    {"12", 3, "700000", 700000},
                                    {"10", 4, "800000", 800000}}};
  w.games.scoreWaiters[0](d);
  EXPECT_EQ(m.row1->text, " 1-Ann 1:5:30");
  EXPECT_EQ(m.row2->text, "2-Bob 10:0:0");
  EXPECT_EQ(m.row3->text, "old Sira3") << "a score without a profile leaves its row";
  // Another level at the next refresh; an out-of-range selection asks nothing.
  m.selector->sayi = 20;
  w.seconds(2);
  EXPECT_EQ(w.games.scoreRequests.back().board, "CgkIt9rv3lYQEAIQ21");
  m.selector->sayi = 21;
  const size_t asked = w.games.scoreRequests.size();
  w.seconds(2);
  EXPECT_EQ(w.games.scoreRequests.size(), asked);
}

TEST(OnlineLeaderboard, SkorEkleReportsMillisecondsToTheTimedBoard) {
  OnlineWorld w;
  Menu m;
  buildMenu(w, m);
  // 65.03 and 12.345 have no exact float value, yet the reports must come out as the whole numbers
  // 65030 and 12345, not one millisecond off.
  m.manager->skorEkle(65.03f);
  m.manager->skorEkle(12.345f);
  ASSERT_EQ(w.games.reports.size(), 2u);
  EXPECT_EQ(w.games.reports[0], (std::pair<int64_t, std::string>{65030, "CgkIt9rv3lYQEAIQ01"}));
  EXPECT_EQ(w.games.reports[1].first, 12345);
}

TEST(OnlineManager, ResultsAfterTheMenuIsGoneAreIgnored) {
  OnlineWorld w;
  Menu m;
  buildMenu(w, m);
  // Copies of the callbacks outlive the menu, like a service answer that arrives late. After the
  // load the pointers in m are dangling, so no status text is checked; the test passes by running
  // both calls without a crash.
  auto done = w.games.authWaiters[0];
  auto invitation = w.games.config.invitationDelegate;
  w.load([](platform::Scene& s) { s.createRoot("elsewhere"); }, 5);
  done(true);                               // the manager and its status line are gone
  invitation({"5", {"1", "X"}, 0}, false);  // nothing to store it in
  SUCCEED();
}

TEST(OnlineLeaderboard, TheLevelTableAndTheServerNameTheSameBoards) {
  // The server's boards: the levels' in level order, then the race track's.
  const auto ids = protocol::defaultBoardIds();
  // An ASSERT, as the loop below indexes ids by the level table's size; the one extra id is the
  // race track's.
  ASSERT_EQ(ids.size(), scenes::levelTable().size() + 1);
  for (size_t i = 0; i < scenes::levelTable().size(); ++i)
    EXPECT_EQ(ids[i], scenes::levelTable()[i].ScoreTablo) << "level " << i + 1;
  EXPECT_EQ(ids.back(), scenes::raceTrackRow().ScoreTablo);
}

TEST(OnlineButtons, TheOnlineButtonSetsTheCameraViewAndThePanelButtonsCallTheManager) {
  OnlineWorld w;
  Menu m;
  menus::CameraMenu* cam = nullptr;
  online::multiplayerr* online = nullptr;
  online::quickMatch* quick = nullptr;
  online::playWitfFriends* friends = nullptr;
  online::invations* inbox = nullptr;
  w.load(
      [&](platform::Scene& s) {
        platform::Node& c = s.createRoot("Main Camera");
        c.tag = "MainCamera";
        c.addComponent<platform::Camera>();
        cam = &c.addComponent<menus::CameraMenu>();
        // Raised first so that the checks below can tell that onTap cleared them.
        cam->singleplayer = cam->settings = cam->shop = true;
        // This button gets no pointer to the camera menu, so it has to find it by itself; the
        // panel buttons are handed the manager through CokOyuncu.
        online = &s.createRoot("multiplayerr").addComponent<online::multiplayerr>();
        auto& manager = s.createRoot("manager").addComponent<CokOyuncuBaglanti>();
        quick = &s.createRoot("quickMatch").addComponent<online::quickMatch>();
        friends = &s.createRoot("playWitfFriends").addComponent<online::playWitfFriends>();
        inbox = &s.createRoot("invations").addComponent<online::invations>();
        quick->CokOyuncu = friends->CokOyuncu = inbox->CokOyuncu = &manager;
      },
      0);
  online->onTap();
  EXPECT_FALSE(cam->singleplayer);
  EXPECT_TRUE(cam->multiplayer);
  EXPECT_FALSE(cam->settings);
  EXPECT_FALSE(cam->shop);
  quick->onTap();
  friends->onTap();
  inbox->onTap();
  ASSERT_EQ(w.games.rooms.size(), 3u);
  EXPECT_EQ(w.games.rooms[0].kind, "quick");
  EXPECT_EQ(w.games.rooms[1].kind, "invite");
  EXPECT_EQ(w.games.rooms[2].kind, "inbox");
}
