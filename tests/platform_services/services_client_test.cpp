// The services client over ENet against the server on loopback: sign-in with the device
// account, quick match and room messages, invitations through the invite screen and the
// inbox, scores; every handler on the thread that pumps.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/services/services_client.h"
#include "services/running_server.h"
#include "support/temp_dir.h"

using namespace platform;

namespace {

// Keeps a history of what arrived instead of acting on it, so a test can pump until a list fills
// and then assert on its contents. Each handler calls check() first, which ties it to the thread
// that built the listener.
struct RecordingListener : RealTimeMultiplayerListener {
  void OnRoomSetupProgress(float) override { check(); }
  void OnRoomConnected(bool success) override {
    check();
    connected.push_back(success);
  }
  void OnLeftRoom() override {
    check();
    ++left;
  }
  void OnParticipantLeft(const Participant& p) override {
    check();
    participantsLeft.push_back(p.ParticipantId);
  }
  void OnPeersConnected(const std::vector<std::string>&) override { check(); }
  void OnPeersDisconnected(const std::vector<std::string>& ids) override {
    check();
    disconnected.insert(disconnected.end(), ids.begin(), ids.end());
  }
  void OnRealTimeMessageReceived(bool reliable, const std::string& sender, std::span<const uint8_t> data) override {
    check();
    // The bytes are copied out of the span, so the recorded message does not depend on the buffer
    // behind it once the handler has returned.
    messages.push_back({reliable, sender, {data.begin(), data.end()}});
  }
  // EXPECT rather than ASSERT: a call on the wrong thread fails the test, but the handler still
  // records its event, so the waiting loop ends instead of running into its deadline.
  void check() { EXPECT_EQ(std::this_thread::get_id(), mainThread) << "a handler ran off the main thread"; }

  struct Message {
    bool reliable;
    std::string sender;
    std::vector<uint8_t> bytes;
  };
  // Taken when the listener is constructed, so a listener has to be made on the same thread that
  // later calls pump().
  std::thread::id mainThread = std::this_thread::get_id();
  // Outcomes in order of arrival. A room that could not be made leaves a single false here, which
  // the tests tell apart from an empty list, meaning no answer yet.
  std::vector<bool> connected;
  int left = 0;
  std::vector<std::string> participantsLeft, disconnected;
  std::vector<Message> messages;
};

// One installation of the game: a client with its own data directory. Two directories give two
// players; building a Game on a directory that was used before brings back the player kept there.
struct Game {
  Game(uint16_t port, const std::filesystem::path& dir, const std::string& name) {
    ServicesClientSettings s;
    s.port = port;
    s.dataDir = dir;
    s.displayName = name;
    EnetLinkSettings l;
    l.port = port;
    // The port goes into both settings, because the client's settings and the link's settings are
    // separate objects and have to name the same server.
    client = std::make_unique<ServicesClient>(s, makeEnetLink(l));
    client->Activate();
  }
  std::unique_ptr<ServicesClient> client;
};

// Pumps every game until `done` holds or 5 s pass.
template <class F>
bool pumpUntil(std::initializer_list<Game*> games, F done) {
  // The steady clock keeps the deadline at 5 s even if the system time is changed while a test
  // runs.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    // All the games are pumped before the condition is tested, since one player's progress often
    // depends on the other: a room connects only when both sides have handled their messages.
    for (Game* g : games) g->client->pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Turns the callback into a plain result. An absent value means no answer yet and false means a
// refusal, so the value is read only after the wait succeeded; a timeout and a refusal both return
// false.
bool signIn(Game& g) {
  std::optional<bool> result;
  g.client->Authenticate([&](bool ok) { result = ok; });
  return pumpUntil({&g}, [&] { return result.has_value(); }) && *result;
}

// The week's top three of `board` as another player reads them: their values, best first.
std::vector<std::string> weeklyBoardOfAnotherPlayer(uint16_t port, const std::filesystem::path& dir,
                                                    const std::string& board) {
  // The reader is a separate player with a separate directory, so a row it sees must have come
  // through the server and not from anything the reporting client kept.
  Game b(port, dir, "Reader");
  // Failures come back as a list with one telling text, which can match no expected score and
  // shows up in the output of the failed comparison.
  if (!signIn(b)) return {"no sign-in"};
  std::optional<LeaderboardScoreData> data;
  b.client->LoadScores(board, LeaderboardStart::TopScores, 3, LeaderboardCollection::Public,
                       LeaderboardTimeSpan::Weekly, [&](const LeaderboardScoreData& d) { data = d; });
  if (!pumpUntil({&b}, [&] { return data.has_value(); })) return {"no answer"};
  std::vector<std::string> values;
  for (const auto& score : data->Scores) values.push_back(score.formattedValue);
  return values;
}

}  // namespace

TEST(ServicesClient, SignsInWithAKeptDeviceAccountMatchesAndExchangesMessages) {
  const uint16_t port = testsupport::loopbackPort(11);
  testsupport::RunningServer server(port);
  testsupport::TempDir da, db;
  Game a(port, da.path(), "Alpha"), b(port, db.path(), "Bravo");
  ASSERT_TRUE(signIn(a));
  ASSERT_TRUE(signIn(b));
  // The account file is looked up by host and port as well as directory, so the test has to pass
  // the same port that the client used.
  const auto file = accountPath(da.path(), "127.0.0.1", port);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // Masking with 0777 leaves just the permission bits: the account file must be readable and
  // writable by its owner and closed to everyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string idA = a.client->GetSelf()->ParticipantId;
  EXPECT_EQ(a.client->GetSelf()->DisplayName, "Alpha");

  auto la = std::make_shared<RecordingListener>(), lb = std::make_shared<RecordingListener>();
  // Both players ask for exactly one opponent, so the two requests can fill each other's room.
  a.client->CreateQuickGame(1, 1, 0, la);
  b.client->CreateQuickGame(1, 1, 0, lb);
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return !la->connected.empty() && !lb->connected.empty(); }));
  EXPECT_TRUE(la->connected[0]);
  // The count includes the player who asks: one opponent plus oneself gives 2.
  EXPECT_EQ(a.client->GetConnectedParticipants().size(), 2u);
  EXPECT_EQ(b.client->GetParticipant(idA)->DisplayName, "Alpha");

  // Thirteen bytes with zeros from the second one on. Code that handled the payload as a C string
  // would deliver one byte, and the comparison below would catch it.
  const std::vector<uint8_t> start = {0x73, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0};
  a.client->SendMessageToAll(true, start);
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return !lb->messages.empty(); }));
  EXPECT_TRUE(lb->messages[0].reliable);
  EXPECT_EQ(lb->messages[0].sender, idA);
  EXPECT_EQ(lb->messages[0].bytes, start);
  // A message to all goes to the others; the sender gets no copy of its own.
  EXPECT_TRUE(la->messages.empty());

  b.client->LeaveRoom();
  // Leaving has two sides, and both are awaited: the leaver is told that it is out, and the player
  // who stays is told who went.
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return lb->left == 1 && !la->participantsLeft.empty(); }));
  EXPECT_EQ(b.client->GetConnectedParticipants().size(), 0u);

  // A second run of the same installation signs in as the same player.
  a.client.reset();
  // The new display name must not replace the stored one: the account in the directory decides
  // both the id and the name, so "Alpha" is expected below.
  Game again(port, da.path(), "Ignored");
  ASSERT_TRUE(signIn(again));
  EXPECT_EQ(again.client->GetSelf()->ParticipantId, idA);
  EXPECT_EQ(again.client->GetSelf()->DisplayName, "Alpha");
}

TEST(ServicesClient, InviteAFriendWhoAcceptsFromTheInbox) {
  const uint16_t port = testsupport::loopbackPort(12);
  testsupport::RunningServer server(port);
  testsupport::TempDir da, db;
  Game a(port, da.path(), "Host1"), b(port, db.path(), "Guest1");
  std::vector<Invitation> received;
  b.client->InitializeInstance({[&](const Invitation& i, bool autoAccept) {
    EXPECT_FALSE(autoAccept);
    received.push_back(i);
  }});
  ASSERT_TRUE(signIn(a));
  ASSERT_TRUE(signIn(b));
  std::optional<ServicesClient::FriendResult> added;
  a.client->AddFriend("guest1", [&](ServicesClient::FriendResult r) { added = r; });
  ASSERT_TRUE(pumpUntil({&a}, [&] { return added.has_value(); }));
  ASSERT_EQ(*added, ServicesClient::FriendResult::Added);
  // A name nobody has, and one's own, are told apart from a failure.
  for (const auto& [name, want] : {std::pair{"nobody", ServicesClient::FriendResult::Unknown},
                                   std::pair{"HOST1", ServicesClient::FriendResult::Self}}) {
    added.reset();
    a.client->AddFriend(name, [&](ServicesClient::FriendResult r) { added = r; });
    ASSERT_TRUE(pumpUntil({&a}, [&] { return added.has_value(); }));
    EXPECT_EQ(*added, want) << name;
  }

  auto la = std::make_shared<RecordingListener>(), lb = std::make_shared<RecordingListener>();
  a.client->CreateWithInvitationScreen(1, 1, 0, la);
  ASSERT_TRUE(pumpUntil({&a}, [&] { return a.client->overlay().kind == ServicesOverlay::Kind::InviteFriends; }));
  ASSERT_EQ(a.client->overlay().lines.size(), 1u);
  EXPECT_NE(a.client->overlay().lines[0].find("Guest1"), std::string::npos);
  a.client->chooseInOverlay({0});
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return !received.empty(); }));
  EXPECT_EQ(received[0].Inviter.DisplayName, "Host1");

  b.client->AcceptFromInbox(lb);
  ASSERT_TRUE(pumpUntil({&b}, [&] { return b.client->overlay().kind == ServicesOverlay::Kind::Inbox; }));
  ASSERT_EQ(b.client->overlay().lines, std::vector<std::string>{"Host1"});
  b.client->chooseInOverlay({0});
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return !la->connected.empty() && !lb->connected.empty(); }));
  EXPECT_TRUE(la->connected[0]);
  EXPECT_TRUE(lb->connected[0]);

  // Cancelling an invite screen reports a room that did not connect.
  auto lc = std::make_shared<RecordingListener>();
  a.client->CreateWithInvitationScreen(1, 3, 0, lc);
  ASSERT_TRUE(pumpUntil({&a}, [&] { return a.client->overlay().kind == ServicesOverlay::Kind::InviteFriends; }));
  EXPECT_EQ(a.client->overlay().maxPicks, 3u);
  a.client->cancelOverlay();
  EXPECT_EQ(lc->connected, std::vector<bool>{false});
}

TEST(ServicesClient, ScoreReportsAndTheWeeksTopRows) {
  const uint16_t port = testsupport::loopbackPort(13);
  testsupport::RunningServer server(port);
  testsupport::TempDir da, db;
  Game a(port, da.path(), "Fast1"), b(port, db.path(), "Slow1");
  ASSERT_TRUE(signIn(a));
  ASSERT_TRUE(signIn(b));
  int acks = 0;
  // Each accepted report adds 1. The report to the unknown board adds 100 if it is accepted, so a
  // wrong acknowledgement cannot pass for one of the three expected.
  a.client->ReportScore(75000, "CgkIt9rv3lYQEAIQ02", [&](bool ok) { acks += ok; });
  b.client->ReportScore(65030, "CgkIt9rv3lYQEAIQ02", [&](bool ok) { acks += ok; });
  a.client->ReportScore(65000, "CgkIt9rv3lYQEAIQ02", [&](bool ok) { acks += ok; });
  a.client->ReportScore(1, "not-a-board", [&](bool ok) { acks += ok ? 100 : 0; });
  // The wait uses >= so that a stray 100 also ends it; the exact total is checked at the end,
  // after more pumping has given a late answer time to arrive.
  ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return acks >= 3; }));
  std::optional<LeaderboardScoreData> data;
  a.client->LoadScores("CgkIt9rv3lYQEAIQ02", LeaderboardStart::TopScores, 3, LeaderboardCollection::Public,
                       LeaderboardTimeSpan::Weekly, [&](const LeaderboardScoreData& d) { data = d; });
  ASSERT_TRUE(pumpUntil({&a}, [&] { return data.has_value(); }));
  ASSERT_TRUE(data->Valid);
  // Three accepted reports give two rows, one for each player with the lowest value kept. Fast1
  // sent 75000 and then 65000, Slow1 sent 65030, so the order is 65000, 65030, and ranks count
  // from 1.
  ASSERT_EQ(data->Scores.size(), 2u);
  EXPECT_EQ(data->Scores[0].formattedValue, "65000");
  EXPECT_EQ(data->Scores[0].rank, 1);
  EXPECT_EQ(data->Scores[1].formattedValue, "65030");
  std::vector<UserProfile> users;
  // The ids are passed in the reverse of the board's order, which shows that the answer follows
  // the request and not the ranking: the second row's player comes back first.
  a.client->LoadUsers({data->Scores[1].userID, data->Scores[0].userID}, [&](const auto& u) { users = u; });
  ASSERT_TRUE(pumpUntil({&a}, [&] { return users.size() == 2; }));
  EXPECT_EQ(users[0].userName, "Slow1");
  EXPECT_EQ(acks, 3) << "the report to an unknown board was acknowledged";
}

// The player quits right after the finish: the report made in that last frame is not lost
// with the closing connection.
TEST(ServicesClient, AScoreReportedJustBeforeQuittingReachesTheBoard) {
  const uint16_t port = testsupport::loopbackPort(14);
  testsupport::RunningServer server(port);
  testsupport::TempDir da, db;
  {
    Game a(port, da.path(), "Quitter");
    ASSERT_TRUE(signIn(a));
    a.client->ReportScore(48000, "CgkIt9rv3lYQEAIQ03");
  }  // closed at once, no frame pumped after the report
  EXPECT_EQ(weeklyBoardOfAnotherPlayer(port, db.path(), "CgkIt9rv3lYQEAIQ03"), std::vector<std::string>{"48000"});
}

// A run that finishes while the first sign-in is still under way: the time waits for the
// sign-in instead of being refused, and settling at quit lets it out before the link closes.
TEST(ServicesClient, AScoreReportedDuringTheSignInWaitsForItAndSettlingSendsItAtQuit) {
  const uint16_t port = testsupport::loopbackPort(16);
  testsupport::RunningServer server(port);
  testsupport::TempDir da, db;
  // Declared outside the block so that it outlives the client whose handler writes to it.
  std::optional<bool> reported;
  {
    Game a(port, da.path(), "Early");
    // The sign-in is started but not pumped, so it is certainly unfinished when the score is
    // reported on the next line.
    a.client->Authenticate([](bool) {});
    a.client->ReportScore(51000, "CgkIt9rv3lYQEAIQ04", [&](bool ok) { reported = ok; });
    EXPECT_FALSE(reported.has_value()) << "refused before the sign-in had a chance";
    a.client->settle(5.0);
  }
  EXPECT_EQ(weeklyBoardOfAnotherPlayer(port, db.path(), "CgkIt9rv3lYQEAIQ04"), std::vector<std::string>{"51000"});
}

TEST(ServicesClient, NoServerMeansAFailedSignInAndFailedRooms) {
  const uint16_t port = testsupport::loopbackPort(14);  // nothing listens here
  testsupport::TempDir d;
  ServicesClientSettings s;
  s.port = port;
  s.dataDir = d.path();
  EnetLinkSettings l;
  l.port = port;
  // Well under the 5 s that pumpUntil allows, so the failed connection is reported before the test
  // gives up.
  l.connectTimeoutMs = 300;
  Game g(port, d.path(), "Nobody");
  // Replaces the client made by Game's constructor, whose link has the default timeout. The new
  // one gets the short timeout and is used without a call to Activate().
  g.client = std::make_unique<ServicesClient>(s, makeEnetLink(l));
  auto listener = std::make_shared<RecordingListener>();
  // No sign-in is asked for first: the room request has to end by itself in a failure report
  // instead of staying silent.
  g.client->CreateQuickGame(1, 1, 0, listener);
  ASSERT_TRUE(pumpUntil({&g}, [&] { return !listener->connected.empty(); }));
  EXPECT_EQ(listener->connected, std::vector<bool>{false});
  EXPECT_FALSE(g.client->IsAuthenticated());
}

TEST(ServicesClient, StartsAServerWhenNoneAnswersAtTheDefault) {
  const uint16_t port = testsupport::loopbackPort(15);
  testsupport::TempDir d;
  ServicesClientSettings s;
  s.port = port;
  s.dataDir = d.path();
  EnetLinkSettings l;
  l.port = port;
  l.connectTimeoutMs = 300;
  l.autoStart = true;
  l.serverProgram = TRELVAN_SERVICES_BIN;
  l.serverDatabase = d.path() / "services.sqlite3";
  l.idleExitSeconds = 1;  // it goes away on its own once this test is done
  // A descriptor the game inherited (a script's lock file) must not pass on to the server.
  const int inherited = ::open((d.path() / "held").c_str(), O_WRONLY | O_CREAT, 0600);
  // Numbers 0 to 2 are the standard streams. The test needs a descriptor outside them, because
  // those are the ones a launched program may keep for its own use.
  ASSERT_GE(inherited, 3);
  Game g(port, d.path(), "Starter");
  g.client = std::make_unique<ServicesClient>(s, makeEnetLink(l));
  ASSERT_TRUE(signIn(g));
  // The links under /proc show resolved paths, so the file's own path is resolved too; otherwise a
  // temp directory behind a symbolic link would never compare equal.
  const std::filesystem::path held = std::filesystem::canonical(d.path() / "held");
  bool serverHoldsIt = false;
  for (const auto& proc : std::filesystem::directory_iterator("/proc")) {
    std::ifstream cmd(proc.path() / "cmdline");
    std::string line;
    // Arguments in cmdline are separated by NUL bytes, not newlines, so one getline normally takes
    // the whole command line and find() searches across all its arguments.
    std::getline(cmd, line);
    // Both the program's name and this test's directory must appear, so a server started by
    // another test running at the same time is passed over.
    if (line.find("trelvan-services") == std::string::npos || line.find(d.path().string()) == std::string::npos)
      continue;
    std::error_code ec;
    // With an error code, a process that has ended or whose descriptors may not be listed gives an
    // empty loop instead of an exception.
    for (const auto& fd : std::filesystem::directory_iterator(proc.path() / "fd", ec))
      if (std::filesystem::read_symlink(fd.path(), ec) == held) serverHoldsIt = true;
  }
  ::close(inherited);
  EXPECT_FALSE(serverHoldsIt);
  EXPECT_TRUE(std::filesystem::exists(l.serverDatabase));
  // Its log is beside its database, not on the game's output (which it would hold open for
  // as long as it runs).
  std::ifstream log(d.path() / "services.log");
  // The port in the expected text shows that the log was written by the server for this test and
  // that it did get as far as listening.
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("listening on 127.0.0.1:" + std::to_string(port)), std::string::npos) << text.str();
}

// The device keeps its account whatever a server says: a server that refuses it (another
// database on the same address) leaves the file as it was and says so; a damaged file is moved
// aside, not overwritten; a file others may read is made the owner's only.
TEST(ServicesClient, TheDeviceNeverLosesItsAccountSilently) {
  const uint16_t port = testsupport::loopbackPort(17);
  testsupport::TempDir d;
  const auto file = accountPath(d.path(), "127.0.0.1", port);
  std::string kept;
  {
    testsupport::RunningServer first(port);
    Game g(port, d.path(), "Keeper");
    ASSERT_TRUE(signIn(g));
    std::ifstream in(file);
    std::getline(in, kept);
  }
  {
    testsupport::RunningServer other(port);  // a fresh database on the same address
    Game g(port, d.path(), "Keeper");
    EXPECT_FALSE(signIn(g));
    EXPECT_NE(g.client->notice().find("refused this device's account"), std::string::npos) << g.client->notice();
    // The player is told on screen, not only in the log.
    EXPECT_EQ(g.client->overlay().kind, ServicesOverlay::Kind::Notice);
    EXPECT_EQ(g.client->overlay().message, g.client->notice());
    std::ifstream in(file);
    std::string now;
    std::getline(in, now);
    EXPECT_EQ(now, kept) << "the account file changed";

    // Others may read it: it is made the owner's own (the server still refuses it).
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    Game again(port, d.path(), "Keeper");
    EXPECT_FALSE(signIn(again));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A damaged file goes aside with a word, and the device signs up anew.
    { std::ofstream(file) << "not an account\n"; }
    Game fresh(port, d.path(), "Keeper2");
    ASSERT_TRUE(signIn(fresh));
    EXPECT_NE(fresh.client->notice().find("damaged"), std::string::npos) << fresh.client->notice();
    EXPECT_EQ(fresh.client->overlay().kind, ServicesOverlay::Kind::Notice);
    std::ifstream aside(file.string() + ".damaged");
    std::string text;
    std::getline(aside, text);
    EXPECT_EQ(text, "not an account");
  }
}

// A time that found no server is kept in the data directory and goes out at the next sign-in,
// once.
TEST(ServicesClient, AScoreThatFoundNoServerGoesOutAtTheNextSignIn) {
  const uint16_t port = testsupport::loopbackPort(18);
  testsupport::TempDir da, db;
  {
    ServicesClientSettings s;
    s.port = port;
    s.dataDir = da.path();
    EnetLinkSettings l;
    l.port = port;
    l.connectTimeoutMs = 300;
    Game g(port, da.path(), "Late");
    g.client = std::make_unique<ServicesClient>(s, makeEnetLink(l));
    g.client->Activate();
    EXPECT_FALSE(signIn(g));
    std::optional<bool> reported;
    g.client->ReportScore(52000, "CgkIt9rv3lYQEAIQ05", [&](bool ok) { reported = ok; });
    EXPECT_EQ(reported, std::optional<bool>(false));
  }
  testsupport::RunningServer server(port);
  {
    Game g(port, da.path(), "Late");
    ASSERT_TRUE(signIn(g));
    EXPECT_TRUE(pumpUntil({&g}, [&] { return !std::filesystem::exists(keptScoresPath(accountPath(da.path(), "127.0.0.1", port))); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < 10; ++i) g.client->pump();
  }
  EXPECT_EQ(weeklyBoardOfAnotherPlayer(port, db.path(), "CgkIt9rv3lYQEAIQ05"), std::vector<std::string>{"52000"});
  EXPECT_FALSE(std::filesystem::exists(keptScoresPath(accountPath(da.path(), "127.0.0.1", port))));
}
