// The server's logic driven packet by packet: sessions, rooms, relay, drops, leaderboards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include <sqlite3.h>

#include <map>

#include "platform/services/device_key.h"
#include "services/fake_transport.h"
#include "services/secrets.h"
#include "services/server.h"
#include "services/sqlite_store.h"
#include "support/temp_dir.h"

using namespace protocol;
using services::Server;

namespace {

constexpr int64_t kMonday = 1704672000;  // 2024-01-08 00:00:00 UTC

struct Harness {
  explicit Harness(double rateLimit = 400) {
    services::initSecrets();
    std::string error;
    store = services::SqliteStore::open(":memory:", error);
    services::ServerSettings settings;
    settings.rateLimit = rateLimit;
    settings.clock = [this] { return now; };
    settings.log = [this](const std::string& line) { log.push_back(line); };
    server = std::make_unique<Server>(*store, net, settings);
  }
  template <class M>
  void send(uint32_t peer, const M& m, uint8_t channel = kReliableChannel) {
    server->onPacket(peer, channel, encode(m), ms);
    ms += 100;  // a tenth of a second between requests keeps the rate limit out of the way
  }
  static Secret secretOf(uint32_t peer) {
    Secret s;
    s.fill(static_cast<uint8_t>(peer));
    return s;
  }
  // The nonce of the latest Challenge sent to `peer`.
  Nonce challenge(uint32_t peer) {
    const auto c = net.take<Challenge>(peer);
    EXPECT_FALSE(c.empty()) << "no challenge for peer " << peer;
    return c.empty() ? Nonce{} : c.back().nonce;
  }
  // A sign-up of `peer`'s device under `name`, signed over its latest challenge.
  Register registration(uint32_t peer, const std::string& name, const Secret& secret) {
    return Register{peer, name, platform::devicePublicKey(secret), platform::signSignIn(secret, challenge(peer), 0)};
  }
  // Connects `peer` (each from an address of its own) and registers `name`; returns the id.
  uint64_t join(uint32_t peer, const std::string& name) {
    server->onConnect(peer, "10.0.0." + std::to_string(peer));
    send(peer, registration(peer, name, secretOf(peer)));
    auto res = net.take<SignInResult>(peer);
    net.take<Challenge>(peer);  // the next one, unused
    EXPECT_EQ(res.size(), 1u);
    EXPECT_EQ(res.at(0).status, Status::Ok);
    return res.at(0).playerId;
  }
  // The kinds of the room events `peer` received, in order.
  std::vector<RoomEventKind> kinds(uint32_t peer) {
    std::vector<RoomEventKind> k;
    for (const auto& e : net.take<RoomEvent>(peer)) k.push_back(e.kind);
    return k;
  }

  testsupport::FakeTransport net;
  std::unique_ptr<services::SqliteStore> store;
  std::unique_ptr<Server> server;
  int64_t now = kMonday + 100;
  int64_t ms = 0;
  std::vector<std::string> log;
};

using K = RoomEventKind;

}  // namespace

TEST(ServerSession, SignInIsByKeyAndACapturedSignInSignsInNowhere) {
  Harness h(1e6);
  const uint64_t id = h.join(1, "Rider");
  h.server->onConnect(2, "10.0.0.2");
  h.send(2, h.registration(2, "rider", Harness::secretOf(2)));
  EXPECT_EQ(h.net.take<SignInResult>(2).at(0).status, Status::NameTaken);
  for (const char* bad : {"x", "Rider42", "rider-7"}) {  // too short; the server's own names
    h.send(2, h.registration(2, bad, Harness::secretOf(2)));
    EXPECT_EQ(h.net.take<SignInResult>(2).at(0).status, Status::NameInvalid) << bad;
  }
  // Another device's key, or a signature over a nonce this connection was not given, fails.
  h.send(2, SignIn{3, id, platform::signSignIn(Harness::secretOf(9), h.challenge(2), id)});
  EXPECT_EQ(h.net.take<SignInResult>(2).at(0).status, Status::BadCredentials);
  h.send(2, SignIn{3, id, platform::signSignIn(Harness::secretOf(1), Nonce{}, id)});
  EXPECT_EQ(h.net.take<SignInResult>(2).at(0).status, Status::BadCredentials);

  // The right key on a second connection takes the session over; the first is closed.
  const SignIn right{4, id, platform::signSignIn(Harness::secretOf(1), h.challenge(2), id)};
  h.send(2, right);
  const auto ok = h.net.take<SignInResult>(2);
  ASSERT_EQ(ok.at(0).status, Status::Ok);
  EXPECT_EQ(ok.at(0).name, "Rider");
  EXPECT_TRUE(h.net.closed.count(1));

  // The same packet captured and sent again: on its own connection and on a new one.
  h.send(2, right);
  EXPECT_EQ(h.net.take<SignInResult>(2).at(0).status, Status::BadCredentials);
  h.server->onConnect(3, "10.0.0.3");
  h.send(3, right);
  EXPECT_EQ(h.net.take<SignInResult>(3).at(0).status, Status::BadCredentials);

  // The store holds the public key, no secret and no hash of it.
  const auto account = h.store->account(id);
  ASSERT_TRUE(account && account->key);
  EXPECT_EQ(*account->key, platform::devicePublicKey(Harness::secretOf(1)));
  EXPECT_EQ(account->salt, services::Salt{});
  EXPECT_EQ(account->hash, services::SecretHash{});
}

TEST(ServerSession, SignUpsPerAddressAreLimitedAndServerNamesNeverRunOut) {
  Harness h(1e6);  // 20 sign-ups an hour from one address
  // An older installation chose "Rider2" before such names were the server's.
  ASSERT_EQ(h.store->createAccount("Rider2", platform::devicePublicKey(Harness::secretOf(99))), 1u);
  h.server->onConnect(1, "10.9.9.9");
  std::map<Status, int> seen;
  std::vector<std::string> names;
  for (uint32_t i = 0; i < 10000; ++i) {
    Secret secret{};
    std::memcpy(secret.data(), &i, sizeof i);
    secret[31] = 1;
    h.server->onPacket(1, kReliableChannel, encode(h.registration(1, "", secret)), h.ms);  // all at once
    const auto r = h.net.take<SignInResult>(1).at(0);
    ++seen[r.status];
    if (r.status == Status::Ok) names.push_back(r.name);
  }
  EXPECT_EQ(seen[Status::Ok], 20);
  EXPECT_EQ(seen[Status::TooManySignUps], 10000 - 20);
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names[0], "Rider-2");
  EXPECT_EQ(names[1], "Rider3");
  EXPECT_EQ(names[19], "Rider21");
  // A new installation elsewhere signs up, and this address may again after a while.
  h.server->onConnect(2, "10.9.9.8");
  h.send(2, h.registration(2, "", Harness::secretOf(2)));
  EXPECT_EQ(h.net.take<SignInResult>(2).at(0).status, Status::Ok);
  h.ms += 3600 * 1000 / 20;
  h.send(1, h.registration(1, "Newcomer", Harness::secretOf(3)));
  EXPECT_EQ(h.net.take<SignInResult>(1).at(0).status, Status::Ok);
}

TEST(ServerSession, AnAccountMadeBeforeKeysMovesOverAtItsNextSignInOnce) {
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "old.sqlite3").string();
  Secret secret;
  secret.fill(0x42);
  {
    // The first schema, with one account as it stored them: salt and the secret's keyed hash.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE accounts(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE, "
                           "salt BLOB NOT NULL, hash BLOB NOT NULL);"
                           "CREATE TABLE friends(owner INTEGER NOT NULL, friend INTEGER NOT NULL, recent INTEGER NOT "
                           "NULL, PRIMARY KEY(owner, friend)) WITHOUT ROWID; PRAGMA user_version=1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    services::initSecrets();
    const services::Salt salt = services::newSalt();
    const services::SecretHash hash = services::hashSecret(secret, salt);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO accounts(name, salt, hash) VALUES('Veteran', ?1, ?2)", -1, &st, nullptr);
    sqlite3_bind_blob(st, 1, salt.data(), 16, SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 2, hash.data(), 32, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  Harness h;
  std::string error;
  h.store = services::SqliteStore::open(path, error);
  ASSERT_TRUE(h.store) << error;
  h.server = std::make_unique<Server>(*h.store, h.net, services::ServerSettings{});
  h.server->onConnect(1, "10.0.0.1");
  const auto key = platform::devicePublicKey(secret);
  h.send(1, SignIn{1, 1, platform::signSignIn(secret, h.challenge(1), 1)});
  EXPECT_EQ(h.net.take<SignInResult>(1).at(0).status, Status::KeyMissing);
  Secret wrong = secret;
  wrong[0] ^= 1;
  h.send(1, MoveSignIn{2, 1, wrong, key, platform::signSignIn(secret, h.challenge(1), 1)});
  EXPECT_EQ(h.net.take<SignInResult>(1).at(0).status, Status::BadCredentials);
  h.send(1, MoveSignIn{3, 1, secret, key, platform::signSignIn(secret, h.challenge(1), 1)});
  const auto moved = h.net.take<SignInResult>(1);
  ASSERT_EQ(moved.at(0).status, Status::Ok);
  EXPECT_EQ(moved.at(0).name, "Veteran");
  // From now on the secret itself signs in no more; the key does.
  h.server->onConnect(2, "10.0.0.2");
  h.send(2, MoveSignIn{4, 1, secret, key, platform::signSignIn(secret, h.challenge(2), 1)});
  EXPECT_EQ(h.net.take<SignInResult>(2).at(0).status, Status::BadCredentials);
  h.send(2, SignIn{5, 1, platform::signSignIn(secret, h.challenge(2), 1)});
  EXPECT_EQ(h.net.take<SignInResult>(2).at(0).status, Status::Ok);
  const auto a = h.store->account(1);
  EXPECT_EQ(a->hash, services::SecretHash{});
  EXPECT_EQ(a->key, key);
}

TEST(ServerSession, RequestsWithoutASessionAreRefusedAndCounted) {
  Harness h;
  h.server->onConnect(1);
  h.send(1, SubmitScore{8, "CgkIt9rv3lYQEAIQ01", 1000});
  EXPECT_EQ(h.net.take<Result>(1).at(0).status, Status::NotSignedIn);
  h.send(1, RoomMessage{{1, 2, 3}});
  h.send(1, QuickMatch{9, 1, 1, 0});
  // All three requests count, although only the score submission is checked for a reply; the match
  // request must produce no room event.
  EXPECT_EQ(h.server->drops().outOfSession, 3u);
  EXPECT_TRUE(h.net.take<RoomEvent>(1).empty());
}

TEST(ServerConnections, UnsignedConnectionsAreBoundedInTimeAndNumber) {
  Harness h;  // deadline 5 s, at most 64 without a session
  h.server->tick(0);
  const uint64_t id = h.join(1, "Signed");
  (void)id;
  for (uint32_t p = 10; p < 10 + 64; ++p) h.server->onConnect(p);
  EXPECT_TRUE(h.net.closed.empty());
  h.server->onConnect(99);  // one too many
  EXPECT_EQ(h.net.closed, std::set<uint32_t>{99});
  EXPECT_EQ(h.server->closed().tooManyUnsigned, 1u);

  // Before the deadline nobody goes; past it, every connection without a session does, and a
  // signed-in one stays.
  h.server->tick(4999);
  EXPECT_EQ(h.net.closed.size(), 1u);
  h.server->tick(5000);
  EXPECT_EQ(h.server->closed().lateSignIn, 64u);
  EXPECT_EQ(h.server->connections(), 1u);
  EXPECT_FALSE(h.net.closed.count(1));
  h.server->onConnect(100);
  EXPECT_FALSE(h.net.closed.count(100)) << "room again once the late ones are gone";
}

TEST(ServerConnections, AConnectionSendingJunkIsClosedAnHonestBurstIsNot) {
  Harness h(50);  // 50 packets a second, 100 strikes
  h.join(1, "Junk");
  h.join(2, "Honest");
  h.ms += 1000;  // the sign-ups' cost is made up
  // The honest one bursts a second's worth of requests at once, and its poses a little over
  // the rate: a few drops, forgiven.
  for (int i = 0; i < 50; ++i) h.server->onPacket(2, kReliableChannel, encode(ListInvitations{1}), h.ms);
  for (int i = 0; i < 60; ++i) h.server->onPacket(2, kUnreliableChannel, encode(RoomMessage{{'P'}}), h.ms);
  EXPECT_FALSE(h.net.closed.count(2));
  // Junk at the rate limit (one packet per 20 ms): each a strike, a fifth forgiven meanwhile.
  int sent = 0;
  while (!h.net.closed.count(1) && sent < 1000)
    h.server->onPacket(1, kReliableChannel, std::vector<uint8_t>{0x7E, 1, 2}, h.ms + 20 * sent++);
  EXPECT_GT(sent, 100);
  EXPECT_LT(sent, 140);
  EXPECT_TRUE(h.net.closed.count(1));
  EXPECT_EQ(h.server->closed().abusive, 1u);
  EXPECT_EQ(h.server->playersOnline(), 1u);
}

TEST(ServerRooms, QuickMatchPairsTwoOfTheSameVariantAndRelaysWithTheSessionsIds) {
  Harness h;
  const uint64_t a = h.join(1, "Aaa");
  const uint64_t b = h.join(2, "Bbb");
  const uint64_t c = h.join(3, "Ccc");
  h.send(1, QuickMatch{11, 1, 1, 0});
  h.send(3, QuickMatch{33, 1, 1, 5});  // another variant waits on
  EXPECT_EQ(h.kinds(1), std::vector<K>{K::SetupProgress});
  h.send(2, QuickMatch{22, 1, 1, 0});
  const auto ea = h.net.take<RoomEvent>(1);
  ASSERT_EQ(ea.size(), 2u);
  EXPECT_EQ(ea[1].kind, K::Connected);
  EXPECT_TRUE(ea[1].success);
  EXPECT_EQ(ea[1].ticket, 11u);
  EXPECT_EQ(ea[1].participants, (std::vector<Participant>{{a, "Aaa"}, {b, "Bbb"}}));
  EXPECT_EQ(h.net.take<RoomEvent>(2).back().ticket, 22u);
  EXPECT_EQ(h.kinds(3), std::vector<K>{K::SetupProgress});

  // A payload that starts with what looks like a sender id reaches the other with the real one.
  std::vector<uint8_t> spoof = {0x89, 0x03, 0, 0, 0, 0, 0, 0, 0};
  h.send(1, RoomMessage{spoof}, kUnreliableChannel);
  const auto& got = h.net.sent[2];
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].channel, kUnreliableChannel);
  const auto relayed = decode<RelayedMessage>(got[0].bytes);
  ASSERT_TRUE(relayed);
  EXPECT_EQ(relayed->senderId, a);
  EXPECT_EQ(relayed->payload, spoof);
  EXPECT_TRUE(h.net.sent[1].empty()) << "not echoed to the sender";
  EXPECT_TRUE(h.net.sent[3].empty()) << "not to players outside the room";
  EXPECT_EQ(h.server->relayed(), 1u);
  (void)c;

  // They became each other's recent opponents.
  const auto friends = h.store->friends(a, 0, 10);
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(friends[0].id, b);
  EXPECT_TRUE(friends[0].recentOpponent);
}

TEST(ServerRooms, QuickMatchGroupsOnlyPlayersWhoseRangesFitAndNoneBlocksAnother) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint8_t, uint8_t>> ranges;  // min, max opponents, in order of arrival
    std::vector<uint32_t> matched;                    // the peers in a connected room at the end
  };
  const Case cases[] = {
      {"one waiting for seven does not stop a pair", {{7, 7}, {1, 1}, {1, 1}}, {2, 3}},
      {"a pair waits while the seven-waiter sits in front", {{7, 7}, {1, 1}}, {}},
      {"ranges that overlap make a three", {{1, 3}, {2, 3}, {2, 2}}, {1, 2, 3}},
      {"a one-to-one never joins a group that needs two opponents", {{2, 2}, {1, 1}, {2, 3}, {1, 2}}, {1, 3, 4}},
  };
  for (const auto& c : cases) {
    Harness h;
    for (uint32_t p = 1; p <= c.ranges.size(); ++p) h.join(p, "P" + std::to_string(p) + "xx");
    for (uint32_t p = 1; p <= c.ranges.size(); ++p)
      h.send(p, QuickMatch{p, c.ranges[p - 1].first, c.ranges[p - 1].second, 0});
    std::vector<uint32_t> matched;
    for (uint32_t p = 1; p <= c.ranges.size(); ++p) {
      const auto kinds = h.kinds(p);
      if (std::find(kinds.begin(), kinds.end(), K::Connected) != kinds.end()) matched.push_back(p);
    }
    EXPECT_EQ(matched, c.matched) << c.what;
  }
}

TEST(ServerRooms, RoomMessageLimitsPerChannel) {
  Harness h;
  h.join(1, "Aaa");
  h.join(2, "Bbb");
  h.send(1, QuickMatch{1, 1, 1, 0});
  h.send(2, QuickMatch{2, 1, 1, 0});
  h.net.sent.clear();
  struct Case {
    uint8_t channel;
    size_t size;
    bool relayed;
  };
  // Both limits are inclusive: a payload of exactly the maximum passes and one byte more is
  // dropped as oversized. An empty payload is dropped too, but counts as malformed, hence two
  // oversized and one malformed at the end.
  const Case cases[] = {
      {kReliableChannel, kMaxReliablePayload, true},
      {kReliableChannel, kMaxReliablePayload + 1, false},
      {kUnreliableChannel, kMaxUnreliablePayload, true},
      {kUnreliableChannel, kMaxUnreliablePayload + 1, false},
      {kUnreliableChannel, 13, true},
      {kReliableChannel, 0, false},
  };
  for (const auto& c : cases) {
    // The relay counter runs on across cases, so each one is judged by its difference.
    const uint64_t before = h.server->relayed();
    h.send(1, RoomMessage{std::vector<uint8_t>(c.size, 0x50)}, c.channel);
    EXPECT_EQ(h.server->relayed() - before, c.relayed ? 1u : 0u) << c.size << " bytes on channel " << int(c.channel);
  }
  EXPECT_EQ(h.server->drops().oversized, 2u);
  EXPECT_EQ(h.server->drops().malformed, 1u);
}

TEST(ServerRooms, RateLimitDropsTheExcess) {
  Harness h(50);  // 50 packets a second
  h.join(1, "Aaa");
  h.join(2, "Bbb");
  h.send(1, QuickMatch{1, 1, 1, 0});
  h.send(2, QuickMatch{2, 1, 1, 0});
  h.ms += 1000;  // a full bucket: the sign-up took most of it
  const uint64_t before = h.server->relayed();
  for (int i = 0; i < 200; ++i) h.server->onPacket(1, kUnreliableChannel, encode(RoomMessage{{1}}), h.ms);
  const uint64_t passed = h.server->relayed() - before;
  EXPECT_GE(passed, 40u);
  EXPECT_LE(passed, 50u);
  EXPECT_EQ(h.server->drops().rateLimited, 200u - passed);
  // A second later the bucket is full again.
  h.ms += 1000;
  h.server->onPacket(1, kUnreliableChannel, encode(RoomMessage{{1}}), h.ms);
  EXPECT_EQ(h.server->relayed() - before, passed + 1);
}

TEST(ServerRooms, ReliableMessagesAreNeverDroppedAFloodOfThemClosesTheConnection) {
  Harness h(50);  // 50 packets a second on each channel
  h.join(1, "Aaa");
  h.join(2, "Bbb");
  h.send(1, QuickMatch{1, 1, 1, 0});
  h.send(2, QuickMatch{2, 1, 1, 0});
  h.kinds(2);
  auto relayedTo2 = [&] { return h.net.take<RelayedMessage>(2).size(); };
  // Poses flooding the unreliable channel leave the reliable finish untouched.
  for (int i = 0; i < 200; ++i) h.server->onPacket(1, kUnreliableChannel, encode(RoomMessage{{'P'}}), h.ms);
  h.server->onPacket(1, kReliableChannel, encode(RoomMessage{{'f'}}), h.ms);
  const auto got = h.net.take<RelayedMessage>(2);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().payload, std::vector<uint8_t>{'f'});
  // A second's worth of reliable messages at once, all relayed.
  h.ms += 1000;
  for (int i = 0; i < 50; ++i) h.server->onPacket(1, kReliableChannel, encode(RoomMessage{{'s'}}), h.ms);
  EXPECT_EQ(relayedTo2(), 50u);
  EXPECT_TRUE(h.net.closed.empty());
  // One more in the same instant: the connection is closed with its reason, the opponent hears
  // of a disconnection, and nothing more of that peer is read.
  h.server->onPacket(1, kReliableChannel, encode(RoomMessage{{'s'}}), h.ms);
  EXPECT_EQ(h.net.closed, std::set<uint32_t>{1});
  EXPECT_EQ(h.server->closed().flooded, 1u);
  const std::string reason = "latest: reliable packets above the rate limit, peer 1";
  EXPECT_EQ(std::count_if(h.log.begin(), h.log.end(), [&](const std::string& l) { return l.ends_with(reason); }), 1);
  const auto gone = h.net.take<RoomEvent>(2);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].kind, K::PeersDisconnected);
  h.ms += 1000;
  h.server->onPacket(1, kReliableChannel, encode(RoomMessage{{'s'}}), h.ms);
  EXPECT_EQ(relayedTo2(), 0u);
  EXPECT_EQ(h.server->drops().reliable, 0u);
  EXPECT_EQ(h.server->playersOnline(), 1u);
}

TEST(ServerRooms, LeavingAndTimingOutNotifyTheOthers) {
  Harness h;
  const uint64_t a = h.join(1, "Aaa");
  const uint64_t b = h.join(2, "Bbb");
  h.send(1, QuickMatch{1, 1, 1, 0});
  h.send(2, QuickMatch{2, 1, 1, 0});
  // Discards the setup and connection events, so that only the effects of leaving are seen below.
  h.kinds(1), h.kinds(2);
  h.send(1, LeaveRoom{});
  // The one who leaves gets Left, while the one who stays gets ParticipantLeft naming the leaver.
  EXPECT_EQ(h.kinds(1), std::vector<K>{K::Left});
  auto left = h.net.take<RoomEvent>(2);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].kind, K::ParticipantLeft);
  EXPECT_EQ(left[0].participants.at(0).playerId, a);

  // A new pair; one side times out.
  h.send(1, QuickMatch{3, 1, 1, 0});
  h.join(3, "Ccc");
  h.send(3, QuickMatch{4, 1, 1, 0});
  h.kinds(1), h.kinds(3);
  h.server->onDisconnect(3, true);
  auto gone = h.net.take<RoomEvent>(1);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].kind, K::PeersDisconnected);
  // The survivor's event carries the ticket of its second request, not that of the room it left
  // earlier.
  EXPECT_EQ(gone[0].ticket, 3u);
  // Three players joined and one timed out. Leaving a room does not end a session, so the first
  // two still count.
  EXPECT_EQ(h.server->playersOnline(), 2u);
  (void)b;
}

TEST(ServerRooms, InvitationToTheInboxAcceptedConnectsBoth) {
  Harness h;
  const uint64_t a = h.join(1, "Aaa");
  const uint64_t b = h.join(2, "Bbb");
  // The friend is found by name regardless of case.
  h.send(1, AddFriend{1, "bbb"});
  EXPECT_EQ(h.net.take<Result>(1).at(0).status, Status::Ok);
  h.send(1, ListFriends{2});
  const auto fl = h.net.take<FriendList>(1).at(0).friends;
  ASSERT_EQ(fl.size(), 1u);
  EXPECT_TRUE(fl[0].online);
  // The flag stays false because these two have not played together; a finished match-up is what
  // sets it.
  EXPECT_FALSE(fl[0].recentOpponent);

  h.send(1, CreateRoom{10, 1, 1, 0, {b}});
  EXPECT_EQ(h.kinds(1), std::vector<K>{K::SetupProgress});
  const auto ev = h.net.take<InvitationEvent>(2);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].invitation.inviter.playerId, a);
  h.send(2, ListInvitations{3});
  const auto inbox = h.net.take<InvitationList>(2).at(0).invitations;
  ASSERT_EQ(inbox.size(), 1u);
  // Someone else cannot take b's invitation.
  h.join(3, "Ccc");
  // The refusal comes as a room event with success false, and it must not use up the invitation,
  // which b accepts next.
  h.send(3, AcceptInvitation{5, inbox[0].invitationId});
  EXPECT_FALSE(h.net.take<RoomEvent>(3).at(0).success);

  h.send(2, AcceptInvitation{20, inbox[0].invitationId});
  const auto eb = h.net.take<RoomEvent>(2);
  ASSERT_FALSE(eb.empty());
  EXPECT_EQ(eb.back().kind, K::Connected);
  EXPECT_TRUE(eb.back().success);
  // The accepting player's events carry the ticket of the accept request, not the inviter's 10.
  EXPECT_EQ(eb.back().ticket, 20u);
  EXPECT_EQ(h.net.take<RoomEvent>(1).back().kind, K::Connected);
  h.send(2, ListInvitations{4});
  EXPECT_TRUE(h.net.take<InvitationList>(2).at(0).invitations.empty());
}

TEST(ServerRooms, DeclinedInvitationFailsTheRoomThatCanNoLongerFill) {
  Harness h;
  h.join(1, "Aaa");
  const uint64_t b = h.join(2, "Bbb");
  h.send(1, CreateRoom{10, 1, 1, 0, {b}});
  h.kinds(1);
  const auto inv = h.net.take<InvitationEvent>(2).at(0).invitation.invitationId;
  h.send(2, DeclineInvitation{4, inv});
  EXPECT_EQ(h.net.take<Result>(2).at(0).status, Status::Ok);
  const auto ea = h.net.take<RoomEvent>(1);
  ASSERT_EQ(ea.size(), 1u);
  // Failure is reported with the same Connected kind as success, so the success flag has to be
  // checked. The room needs one opponent and its only invitee has declined.
  EXPECT_EQ(ea[0].kind, K::Connected);
  EXPECT_FALSE(ea[0].success);
  // The first decline removed the invitation, so a repeat finds nothing.
  h.send(2, DeclineInvitation{5, inv});
  EXPECT_EQ(h.net.take<Result>(2).at(0).status, Status::NotFound);
}

TEST(ServerLeaderboards, ReportsToConfiguredBoardsAndTopRows) {
  Harness h;
  const uint64_t a = h.join(1, "Aaa");
  const uint64_t b = h.join(2, "Bbb");
  h.send(1, SubmitScore{1, "CgkIt9rv3lYQEAIQ01", 70000});
  h.send(2, SubmitScore{2, "CgkIt9rv3lYQEAIQ01", 65030});
  h.send(1, SubmitScore{3, "CgkIt9rv3lYQEAIQ01", 80000});
  h.send(1, SubmitScore{4, "no-such-board", 1});
  const auto r1 = h.net.take<Result>(1);
  // Peer 1 made three of the four submissions; the reply to b's went to peer 2.
  ASSERT_EQ(r1.size(), 3u);
  EXPECT_EQ(r1[0].status, Status::Ok);
  EXPECT_EQ(r1[2].status, Status::NotFound);
  h.send(1, LoadScores{5, "CgkIt9rv3lYQEAIQ01", 3, Collection::Public, TimeSpan::Weekly});
  const auto top = h.net.take<ScoreList>(1).at(0).rows;
  // Lower values rank first, and a player has one row holding the best value: a's later 80000 does
  // not replace 70000, and b leads with 65030.
  EXPECT_EQ(top, (std::vector<ScoreList::Row>{{b, 1, 65030}, {a, 2, 70000}}));
  // A week later the weekly board is empty, the all-time board is not.
  h.now += 7 * 86400;
  h.send(1, LoadScores{6, "CgkIt9rv3lYQEAIQ01", 3, Collection::Public, TimeSpan::Weekly});
  EXPECT_TRUE(h.net.take<ScoreList>(1).at(0).rows.empty());
  h.send(1, LoadScores{7, "CgkIt9rv3lYQEAIQ01", 1, Collection::Public, TimeSpan::AllTime});
  EXPECT_EQ(h.net.take<ScoreList>(1).at(0).rows, (std::vector<ScoreList::Row>{{b, 1, 65030}}));
  // The unknown id 999 is left out of the reply, and the others come back in the order asked.
  h.send(1, LoadProfiles{8, {b, 999, a}});
  EXPECT_EQ(h.net.take<ProfileList>(1).at(0).profiles, (std::vector<Participant>{{b, "Bbb"}, {a, "Aaa"}}));
}

TEST(ServerLeaderboards, AStoreThatCannotReadAnswersStorageErrorNotAnEmptyList) {
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "s.sqlite3").string();
  Harness h;
  std::string error;
  h.store = services::SqliteStore::open(path, error);
  ASSERT_TRUE(h.store) << error;
  h.server = std::make_unique<Server>(*h.store, h.net, services::ServerSettings{});
  const uint64_t a = h.join(1, "Aaa");
  h.send(1, ListFriends{2});
  EXPECT_EQ(h.net.take<FriendList>(1).at(0).status, Status::Ok);
  // The tables go from under the server (another program, a damaged file): every read fails.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE friends; DROP TABLE accounts;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  h.send(1, ListFriends{3});
  const auto friends = h.net.take<FriendList>(1);
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(friends[0].status, Status::StorageError);
  EXPECT_TRUE(friends[0].friends.empty());
  h.send(1, LoadProfiles{4, {a}});
  const auto profiles = h.net.take<ProfileList>(1);
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].status, Status::StorageError);
  EXPECT_TRUE(profiles[0].profiles.empty());
}

TEST(ServerLeaderboards, ValuesNoRunCanHaveAreRefused) {
  Harness h;
  h.server.reset();
  services::ServerSettings settings;
  settings.clock = [&h] { return h.now; };
  settings.boardRanges["CgkIt9rv3lYQEAIQ02"] = {30'000, 600'000};
  h.server = std::make_unique<Server>(*h.store, h.net, settings);
  const uint64_t a = h.join(1, "Aaa");
  double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  int64_t nanBits, infBits;
  std::memcpy(&nanBits, &nan, 8);
  std::memcpy(&infBits, &inf, 8);
  struct Case {
    const char* board;
    int64_t value;
    Status status;
  };
  const Case cases[] = {
      {"CgkIt9rv3lYQEAIQ01", 0, Status::BadRequest},
      {"CgkIt9rv3lYQEAIQ01", 1, Status::BadRequest},
      {"CgkIt9rv3lYQEAIQ01", 4'999, Status::BadRequest},
      {"CgkIt9rv3lYQEAIQ01", 5'000, Status::Ok},  // the default floor
      {"CgkIt9rv3lYQEAIQ01", 3'600'001, Status::BadRequest},
      {"CgkIt9rv3lYQEAIQ01", std::numeric_limits<int64_t>::max(), Status::BadRequest},
      {"CgkIt9rv3lYQEAIQ01", nanBits, Status::BadRequest},
      {"CgkIt9rv3lYQEAIQ01", infBits, Status::BadRequest},
      {"CgkIt9rv3lYQEAIQ02", 20'000, Status::BadRequest},  // under this board's own floor
      {"CgkIt9rv3lYQEAIQ02", 30'000, Status::Ok},
      {"CgkIt9rv3lYQEAIQ02", 600'001, Status::BadRequest},
  };
  for (const auto& c : cases) {
    h.send(1, SubmitScore{1, c.board, c.value});
    EXPECT_EQ(h.net.take<Result>(1).at(0).status, c.status) << c.board << " " << c.value;
  }
  h.send(1, LoadScores{2, "CgkIt9rv3lYQEAIQ01", 3, Collection::Public, TimeSpan::AllTime});
  EXPECT_EQ(h.net.take<ScoreList>(1).at(0).rows, (std::vector<ScoreList::Row>{{a, 1, 5'000}}));
}

TEST(ServerRobustness, GarbageIsDroppedAndCounted) {
  Harness h;
  h.join(1, "Aaa");
  const std::vector<std::vector<uint8_t>> junk = {
      {}, {0x00}, {0xFF, 1, 2}, {0x06, 1}, {0x81, 0, 0, 0, 0, 0}, {0x02, 1, 2, 3},
  };
  // The send before each junk packet also moves `ms` on by 100, which keeps the junk within the
  // rate limit so that it is judged as malformed.
  for (const auto& j : junk) h.send(1, RoomMessage{}, kReliableChannel), h.server->onPacket(1, 0, j, h.ms);
  EXPECT_GE(h.server->drops().malformed, junk.size());
  // A control message on the unreliable channel is not acted on.
  h.send(1, ListFriends{1}, kUnreliableChannel);
  EXPECT_TRUE(h.net.take<FriendList>(1).empty());
}
