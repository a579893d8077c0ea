// The wire format's byte layouts, decoded back, and what the decoders refuse.

#include <gtest/gtest.h>

#include "protocol/messages.h"

using namespace protocol;

namespace {

std::vector<uint8_t> hex(std::initializer_list<int> b) { return {b.begin(), b.end()}; }

}  // namespace

TEST(ProtocolLayout, FixedMessagesByteForByte) {
  // QuickMatch: type 06, request u32 LE, min, max, variant u32 LE.
  EXPECT_EQ(encode(QuickMatch{0x01020304, 1, 3, 0x0A0B0C0D}),
            hex({0x06, 0x04, 0x03, 0x02, 0x01, 0x01, 0x03, 0x0D, 0x0C, 0x0B, 0x0A}));
  // SubmitScore: type 0D, request, board as u16 length + bytes, value i64 LE.
  EXPECT_EQ(encode(SubmitScore{7, "ab", 65030}), hex({0x0D, 7, 0, 0, 0, 2, 0, 'a', 'b', 0x06, 0xFE, 0, 0, 0, 0, 0, 0}));
  // RelayedMessage: type 89, sender u64 LE, payload as sent.
  EXPECT_EQ(encode(RelayedMessage{0x1122, {0x50, 1, 2}}), hex({0x89, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0x50, 1, 2}));
  // RoomEvent SetupProgress: type 87, ticket, kind 01, percent f32 LE (20.0 = 0x41A00000).
  RoomEvent e;
  e.ticket = 9;
  e.kind = RoomEventKind::SetupProgress;
  e.percent = 20.0f;
  EXPECT_EQ(encode(e), hex({0x87, 9, 0, 0, 0, 0x01, 0x00, 0x00, 0xA0, 0x41}));
  // RoomMessage: type 0C then the payload.
  EXPECT_EQ(encode(RoomMessage{{0x73, 0, 0, 0x80, 0x3F}}), hex({0x0C, 0x73, 0, 0, 0x80, 0x3F}));
  // Register: type 01, request, name, the 32 public-key bytes, the 64 signature bytes.
  Register r{5, "Abc", {}, {}};
  r.key.fill(0xEE);
  r.signature.fill(0x5A);
  const auto bytes = encode(r);
  ASSERT_EQ(bytes.size(), 1u + 4 + 2 + 3 + 32 + 64);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10), hex({0x01, 5, 0, 0, 0, 3, 0, 'A', 'b', 'c'}));
  EXPECT_EQ(bytes[10], 0xEE);
  EXPECT_EQ(bytes[42], 0x5A);
  // SignIn: type 02, request, player id, signature; Challenge: type 8A, the nonce.
  EXPECT_EQ(encode(SignIn{1, 2, {}}).size(), 77u);
  EXPECT_EQ(encode(MoveSignIn{1, 2, {}, {}, {}}).size(), 141u);
  EXPECT_EQ(encode(Challenge{}).size(), 33u);
  // ListFriends: type 05, request, offset u16; FriendList: request, status, total, offset, count;
  // ProfileList: request, status, count.
  EXPECT_EQ(encode(ListFriends{3, 0x0102}), hex({0x05, 3, 0, 0, 0, 0x02, 0x01}));
  EXPECT_EQ(encode(FriendList{3, Status::Ok, 300, 40, {}}), hex({0x83, 3, 0, 0, 0, 0, 0x2C, 0x01, 40, 0, 0, 0}));
  EXPECT_EQ(encode(ProfileList{5, Status::StorageError, {}}), hex({0x86, 5, 0, 0, 0, 7, 0}));
}

TEST(ProtocolLayout, EveryMessageDecodesToWhatWasEncoded) {
  CreateRoom c{3, 1, 3, 0, {10, 11}};
  auto c2 = decode<CreateRoom>(encode(c));
  ASSERT_TRUE(c2);
  EXPECT_EQ(c2->invitees, c.invitees);
  EXPECT_EQ(c2->maxOpponents, 3);

  FriendList f{4, Status::StorageError, 2, 0, {{{12, "Rider"}, true, false}, {{13, "Other"}, false, true}}};
  auto f2 = decode<FriendList>(encode(f));
  ASSERT_TRUE(f2);
  EXPECT_EQ(f2->friends, f.friends);
  EXPECT_EQ(f2->status, Status::StorageError);

  ScoreList s{5, Status::Ok, {{1, 1, 65030}, {2, 2, 600000}}};
  auto s2 = decode<ScoreList>(encode(s));
  ASSERT_TRUE(s2);
  EXPECT_EQ(s2->rows, s.rows);

  RoomEvent e;
  e.ticket = 6;
  e.kind = RoomEventKind::Connected;
  e.success = true;
  e.roomId = 77;
  e.participants = {{1, "A1b"}, {2, "B2c"}};
  auto e2 = decode<RoomEvent>(encode(e));
  ASSERT_TRUE(e2);
  EXPECT_EQ(e2->participants, e.participants);
  EXPECT_EQ(e2->roomId, 77u);
  EXPECT_TRUE(e2->success);

  RoomEvent d;
  d.kind = RoomEventKind::PeersDisconnected;
  d.peers = {4, 5};
  auto d2 = decode<RoomEvent>(encode(d));
  ASSERT_TRUE(d2);
  EXPECT_EQ(d2->peers, d.peers);

  InvitationEvent i{{99, {3, "Inviter"}, 0}, false};
  auto i2 = decode<InvitationEvent>(encode(i));
  ASSERT_TRUE(i2);
  EXPECT_EQ(i2->invitation, i.invitation);
}

TEST(ProtocolDecode, RefusesShortLongAndOutOfRangePackets) {
  const auto good = encode(QuickMatch{1, 1, 1, 0});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto cut = good;
  cut.resize(good.size() - 1);
  auto longer = good;
  longer.push_back(0);
  const std::vector<Case> cases = {
      {"empty", {}},
      {"other type", encode(LeaveRoom{})},
      {"one byte short", cut},
      {"one byte over", longer},
      {"min 0", encode(QuickMatch{1, 0, 1, 0})},
      {"min above max", encode(QuickMatch{1, 2, 1, 0})},
      {"max above the limit", encode(QuickMatch{1, 1, kMaxOpponents + 1, 0})},
  };
  for (const auto& c : cases) EXPECT_FALSE(decode<QuickMatch>(c.bytes)) << c.what;
  EXPECT_TRUE(decode<QuickMatch>(good));

  EXPECT_FALSE(decode<SubmitScore>(encode(SubmitScore{1, "level-01", -1}))) << "negative score";
  EXPECT_FALSE(decode<LoadScores>(encode(LoadScores{1, "b", 0, Collection::Public, TimeSpan::Weekly}))) << "0 rows";
  EXPECT_FALSE(decode<LoadScores>(encode(LoadScores{1, "b", 26, Collection::Public, TimeSpan::Weekly}))) << "26 rows";
  EXPECT_FALSE(decode<CreateRoom>(encode(CreateRoom{1, 1, 1, 0, {}}))) << "no invitee";
  EXPECT_FALSE(decode<CreateRoom>(encode(CreateRoom{1, 1, 1, 0, {2, 3}}))) << "more invitees than opponents";
  // A string whose length runs past the packet.
  EXPECT_FALSE(decode<AddFriend>(hex({0x04, 1, 0, 0, 0, 0xFF, 0x00, 'a'})));
  // A count claiming more ids than there are bytes.
  EXPECT_FALSE(decode<LoadProfiles>(hex({0x0F, 1, 0, 0, 0, 50, 1, 2, 3})));
}
