// The server over real ENet on 127.0.0.1: the in-process host with two clients, and the built
// trelvan-services program killed with SIGKILL right after acknowledging a score.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "services/enet_test_client.h"
#include "services/running_server.h"
#include "services/secrets.h"
#include "services/sqlite_store.h"
#include "support/temp_dir.h"

using namespace protocol;
using testsupport::EnetTestClient;

namespace {

// A port for this test process, away from the default 7777 so a running server is not hit.
uint16_t testPort(int offset) { return testsupport::loopbackPort(offset); }

uint64_t registerAs(EnetTestClient& c, const std::string& name, uint8_t secretByte) {
  Secret secret;
  secret.fill(secretByte);
  const auto res = c.registerAs(name, secret);
  EXPECT_TRUE(res && res->status == Status::Ok) << name;
  return res ? res->playerId : 0;
}

}  // namespace

TEST(ServicesLoopback, TwoClientsSignInMatchAndRelay) {
  const uint16_t port = testPort(1);
  testsupport::RunningServer running(port);
  EnetTestClient a, b;
  ASSERT_TRUE(a.connect(port));
  ASSERT_TRUE(b.connect(port));
  const uint64_t ida = registerAs(a, "Alpha", 1);
  const uint64_t idb = registerAs(b, "Bravo", 2);

  a.send(QuickMatch{100, 1, 1, 0});
  b.send(QuickMatch{200, 1, 1, 0});
  std::optional<RoomEvent> ca, cb;
  for (int i = 0; i < 3 && !(ca && ca->kind == RoomEventKind::Connected); ++i) ca = a.waitFor<RoomEvent>();
  for (int i = 0; i < 3 && !(cb && cb->kind == RoomEventKind::Connected); ++i) cb = b.waitFor<RoomEvent>();
  ASSERT_TRUE(ca && cb);
  ASSERT_EQ(ca->kind, RoomEventKind::Connected);
  ASSERT_EQ(cb->kind, RoomEventKind::Connected);
  EXPECT_EQ(ca->ticket, 100u);
  EXPECT_EQ(cb->participants.size(), 2u);

  // Unreliable 13-byte message; its first bytes pretend to be a relayed message from someone
  // else, which the server does not believe.
  const std::vector<uint8_t> pose = {0x89, 0x99, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  uint8_t channel = 9;
  std::optional<RelayedMessage> got;
  // Unreliable packets may be lost even on loopback: send until one arrives.
  for (int i = 0; i < 20 && !got; ++i) {
    a.send(RoomMessage{pose}, kUnreliableChannel);
    got = b.waitFor<RelayedMessage>(100, &channel);
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(got->senderId, ida);
  EXPECT_EQ(got->payload, pose);
  EXPECT_EQ(channel, kUnreliableChannel);

  // Reliable the other way; an oversized one sent first never arrives.
  b.send(RoomMessage{std::vector<uint8_t>(kMaxReliablePayload + 1, 0xAB)});
  b.send(RoomMessage{{0x73, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}});
  const auto start = a.waitFor<RelayedMessage>(3000, &channel);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->senderId, idb);
  EXPECT_EQ(start->payload.size(), 13u);
  EXPECT_EQ(channel, kReliableChannel);
  EXPECT_FALSE(a.waitFor<RelayedMessage>(200)) << "the oversized message was relayed";

  // b goes away without a word: a hears of a disconnected peer.
  enet_peer_disconnect_now(&b.host()->peers[0], kCleanDisconnect);
  enet_host_flush(b.host());
  std::optional<RoomEvent> gone;
  for (int i = 0; i < 5 && !(gone && gone->kind == RoomEventKind::PeersDisconnected); ++i)
    gone = a.waitFor<RoomEvent>();
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->kind, RoomEventKind::PeersDisconnected);
  EXPECT_EQ(gone->peers, std::vector<uint64_t>{idb});
  running.stop = true;
  running.thread.join();
  running.thread = std::thread([] {});
  EXPECT_EQ(running.server->drops().oversized, 1u);
}

TEST(ServicesLoopback, OneAddressHoldsAFewConnectionsAndNoBigPackets) {
  const uint16_t port = testPort(2);
  auto limits = testsupport::RunningServer::small();
  limits.peersPerAddress = 3;
  testsupport::RunningServer running(port, limits);
  EnetTestClient a, b, c, d;
  ASSERT_TRUE(a.connect(port));
  ASSERT_TRUE(b.connect(port));
  ASSERT_TRUE(c.connect(port));
  EXPECT_FALSE(d.connect(port, 700)) << "a fourth connection from 127.0.0.1";
  // A packet far over what any message needs is dropped by ENet before it is put together; the
  // connection itself goes on. (Sent reliably it would stall its channel until the connection
  // times out, which is that client's own loss.)
  registerAs(a, "Alpha", 1);
  const std::vector<uint8_t> big(64 * 1024, 0x0C);
  enet_peer_send(&a.host()->peers[0], kUnreliableChannel,
                 enet_packet_create(big.data(), big.size(), ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT));
  a.send(ListInvitations{7});
  const auto list = a.waitFor<InvitationList>();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->request, 7u);
  running.stop = true;
  running.thread.join();
  running.thread = std::thread([] {});
  EXPECT_GT(running.host->drops().perAddress, 0u);
  EXPECT_EQ(running.server->drops().oversized, 0u) << "the big packet never reached the server";
}

namespace {

pid_t startServer(const std::string& db, uint16_t port) {
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    execl(TRELVAN_SERVICES_BIN, TRELVAN_SERVICES_BIN, "--listen", listen.c_str(), "--db", db.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Connects, retrying while the freshly started server binds its port.
bool connectSoon(EnetTestClient& c, uint16_t port) {
  for (int i = 0; i < 20; ++i)
    if (c.connect(port, 250)) return true;
  return false;
}

}  // namespace

TEST(ServicesLoopback, AnAcknowledgedScoreSurvivesSigkillAndRestart) {
  testsupport::TempDir dir;
  const std::string db = (dir.path() / "services.sqlite3").string();
  const uint16_t port = testPort(2);
  uint64_t id = 0;
  {
    const pid_t pid = startServer(db, port);
    EnetTestClient c;
    ASSERT_TRUE(connectSoon(c, port));
    id = registerAs(c, "Keeper", 7);
    c.send(SubmitScore{2, "CgkIt9rv3lYQEAIQ03", 65030});
    const auto ack = c.waitFor<Result>();
    // No pause between the acknowledgement and the kill: the score must already be on disk.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(ack);
    ASSERT_EQ(ack->status, Status::Ok);
  }
  const pid_t pid = startServer(db, port);
  EnetTestClient c;
  ASSERT_TRUE(connectSoon(c, port));
  Secret secret;
  secret.fill(7);
  const auto res = c.signInAs(id, secret);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, Status::Ok);
  c.send(LoadScores{4, "CgkIt9rv3lYQEAIQ03", 3, Collection::Public, TimeSpan::AllTime});
  const auto scores = c.waitFor<ScoreList>();
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(scores);
  EXPECT_EQ(scores->rows, (std::vector<ScoreList::Row>{{id, 1, 65030}}));
}

TEST(ServicesLoopback, ServerStopsByItselfWithoutPlayers) {
  testsupport::TempDir dir;
  const uint16_t port = testPort(3);
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    const std::string db = (dir.path() / "idle.sqlite3").string();
    execl(TRELVAN_SERVICES_BIN, TRELVAN_SERVICES_BIN, "--listen", listen.c_str(), "--db", db.c_str(), "--idle-exit",
          "0.5", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = -1;
  pid_t done = 0;
  for (int i = 0; i < 100 && done == 0; ++i) {
    usleep(50000);
    done = waitpid(pid, &status, WNOHANG);
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  ASSERT_EQ(done, pid) << "still running 5 s after an idle limit of 0.5 s";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
