/*
 * Turns each protocol message into a packet and back: one type byte, then the fields in a fixed
 * order. encode() writes the type and hands the rest to the put() overload for that message;
 * decode() checks the type and lets the matching get() read the same fields. The packet carries no
 * field names or version, so a put() and its get() must change together, in order and width.
 * Limits are checked only on the way in: put() writes what it is given, and a get() that returns
 * false makes decode() give no message. Calls share nothing but the buffer they are handed.
 */
#include "protocol/messages.h"

namespace protocol {
namespace {

void put(Writer& w, const Participant& p) {
  w.u64(p.playerId);
  w.str(p.name);
}
void get(Reader& r, Participant& p) {
  p.playerId = r.u64();
  p.name = r.str();
}
// The count goes out as one byte, so callers must keep lists to 255 ids: 256 would be written as a
// count of 0 with 256 ids behind it.
void putIds(Writer& w, const std::vector<uint64_t>& ids) {
  w.u8(static_cast<uint8_t>(ids.size()));
  for (uint64_t id : ids) w.u64(id);
}
// The count is checked against both the caller's limit and the bytes left before the vector grows,
// so a short packet cannot claim a long list. A count of 3 needs 24 bytes; with 20 left the result
// is false and ids stays as it was. An empty list passes here, and a message that needs entries
// checks for them itself.
bool getIds(Reader& r, std::vector<uint64_t>& ids, size_t limit) {
  const uint8_t n = r.u8();
  if (n > limit || n * 8u > r.remaining()) return false;
  ids.resize(n);
  for (auto& id : ids) id = r.u64();
  return true;
}
void put(Writer& w, const Invitation& i) {
  w.u64(i.invitationId);
  put(w, i.inviter);
  w.u32(i.variant);
}
void get(Reader& r, Invitation& i) {
  i.invitationId = r.u64();
  get(r, i.inviter);
  i.variant = r.u32();
}

// Each message: put() writes the fields after the type byte, get() reads them and returns false
// for values out of their range (the reader's own failure is checked by decode()).

void put(Writer& w, const Register& m) {
  w.u32(m.request);
  w.str(m.name);
  w.bytes(m.key);
  w.bytes(m.signature);
}
// The key and signature have no length in front of them. Their sizes come from the members
// themselves, so resizing either member changes the packet layout for both ends.
bool get(Reader& r, Register& m) {
  m.request = r.u32();
  m.name = r.str();
  r.fixed(m.key.data(), m.key.size());
  r.fixed(m.signature.data(), m.signature.size());
  return true;
}
void put(Writer& w, const SignIn& m) {
  w.u32(m.request);
  w.u64(m.playerId);
  w.bytes(m.signature);
}
bool get(Reader& r, SignIn& m) {
  m.request = r.u32();
  m.playerId = r.u64();
  r.fixed(m.signature.data(), m.signature.size());
  return true;
}
void put(Writer& w, const MoveSignIn& m) {
  w.u32(m.request);
  w.u64(m.playerId);
  w.bytes(m.secret);
  w.bytes(m.key);
  w.bytes(m.signature);
}
bool get(Reader& r, MoveSignIn& m) {
  m.request = r.u32();
  m.playerId = r.u64();
  r.fixed(m.secret.data(), m.secret.size());
  r.fixed(m.key.data(), m.key.size());
  r.fixed(m.signature.data(), m.signature.size());
  return true;
}
void put(Writer& w, const Challenge& m) { w.bytes(m.nonce); }
bool get(Reader& r, Challenge& m) {
  r.fixed(m.nonce.data(), m.nonce.size());
  return true;
}
// A message without fields is its type byte alone; the empty put() and get() are still needed
// because encode() and decode() call them for each message type.
void put(Writer&, const SignOut&) {}
bool get(Reader&, SignOut&) { return true; }
void put(Writer& w, const LeaveRoom&) {}
bool get(Reader&, LeaveRoom&) { return true; }
void put(Writer& w, const AddFriend& m) {
  w.u32(m.request);
  w.str(m.name);
}
bool get(Reader& r, AddFriend& m) {
  m.request = r.u32();
  m.name = r.str();
  return true;
}
void put(Writer& w, const ListFriends& m) {
  w.u32(m.request);
  w.u16(m.offset);
}
bool get(Reader& r, ListFriends& m) {
  m.request = r.u32();
  m.offset = r.u16();
  return true;
}
void put(Writer& w, const ListInvitations& m) { w.u32(m.request); }
bool get(Reader& r, ListInvitations& m) {
  m.request = r.u32();
  return true;
}
// Both bounds are inclusive and equal ones are fine: 1 and 1 asks for exactly one opponent, while
// 0 and 1 or 2 and 1 are refused.
bool opponentsValid(uint8_t lo, uint8_t hi) { return lo >= 1 && lo <= hi && hi <= kMaxOpponents; }
void put(Writer& w, const QuickMatch& m) {
  w.u32(m.request);
  w.u8(m.minOpponents);
  w.u8(m.maxOpponents);
  w.u32(m.variant);
}
bool get(Reader& r, QuickMatch& m) {
  m.request = r.u32();
  m.minOpponents = r.u8();
  m.maxOpponents = r.u8();
  m.variant = r.u32();
  // Once the reader has failed, the values read mean nothing, so the range check is skipped and
  // decode() refuses the packet through done().
  return !r.ok() || opponentsValid(m.minOpponents, m.maxOpponents);
}
void put(Writer& w, const CreateRoom& m) {
  w.u32(m.request);
  w.u8(m.minOpponents);
  w.u8(m.maxOpponents);
  w.u32(m.variant);
  putIds(w, m.invitees);
}
bool get(Reader& r, CreateRoom& m) {
  m.request = r.u32();
  m.minOpponents = r.u8();
  m.maxOpponents = r.u8();
  m.variant = r.u32();
  if (!getIds(r, m.invitees, kMaxOpponents)) return false;
  // Beyond the opponent range, a room needs at least one invitee and no more than maxOpponents:
  // three invitees with a maximum of 2 are refused, even though getIds() may have let that count
  // through.
  return !r.ok() ||
         (opponentsValid(m.minOpponents, m.maxOpponents) && !m.invitees.empty() && m.invitees.size() <= m.maxOpponents);
}
void put(Writer& w, const AcceptInvitation& m) {
  w.u32(m.request);
  w.u64(m.invitationId);
}
bool get(Reader& r, AcceptInvitation& m) {
  m.request = r.u32();
  m.invitationId = r.u64();
  return true;
}
void put(Writer& w, const DeclineInvitation& m) {
  w.u32(m.request);
  w.u64(m.invitationId);
}
bool get(Reader& r, DeclineInvitation& m) {
  m.request = r.u32();
  m.invitationId = r.u64();
  return true;
}
void put(Writer& w, const RoomMessage& m) { w.bytes(m.payload); }
// The payload takes whatever is left of the packet and has no length of its own, so it must stay
// the last field. It is copied, so the message does not depend on the packet's buffer afterwards.
bool get(Reader& r, RoomMessage& m) {
  auto rest = r.rest();
  m.payload.assign(rest.begin(), rest.end());
  return true;
}
void put(Writer& w, const SubmitScore& m) {
  w.u32(m.request);
  w.str(m.board);
  w.i64(m.value);
}
bool get(Reader& r, SubmitScore& m) {
  m.request = r.u32();
  m.board = r.str();
  m.value = r.i64();
  // Zero is a valid score and negative ones are refused. The board name is not looked up here.
  return m.value >= 0;
}
void put(Writer& w, const LoadScores& m) {
  w.u32(m.request);
  w.str(m.board);
  w.u8(m.rows);
  w.u8(static_cast<uint8_t>(m.collection));
  w.u8(static_cast<uint8_t>(m.span));
}
bool get(Reader& r, LoadScores& m) {
  m.request = r.u32();
  m.board = r.str();
  m.rows = r.u8();
  // The raw bytes are kept beside the enum fields so that the range check below works on plain
  // numbers: 0 to 1 for the collection, 0 to 2 for the span.
  const uint8_t c = r.u8(), s = r.u8();
  m.collection = static_cast<Collection>(c);
  m.span = static_cast<TimeSpan>(s);
  return !r.ok() || (m.rows >= 1 && m.rows <= kMaxScoreRows && c <= 1 && s <= 2);
}
void put(Writer& w, const LoadProfiles& m) {
  w.u32(m.request);
  putIds(w, m.ids);
}
bool get(Reader& r, LoadProfiles& m) {
  m.request = r.u32();
  return getIds(r, m.ids, kMaxProfileIds);
}

void put(Writer& w, const SignInResult& m) {
  w.u32(m.request);
  w.u8(static_cast<uint8_t>(m.status));
  w.u64(m.playerId);
  w.str(m.name);
}
bool get(Reader& r, SignInResult& m) {
  m.request = r.u32();
  // The status byte is not compared with the named values, here or in the other answers, so an
  // unknown number reaches the receiver as it came.
  m.status = static_cast<Status>(r.u8());
  m.playerId = r.u64();
  m.name = r.str();
  return true;
}
void put(Writer& w, const Result& m) {
  w.u32(m.request);
  w.u8(static_cast<uint8_t>(m.status));
}
bool get(Reader& r, Result& m) {
  m.request = r.u32();
  m.status = static_cast<Status>(r.u8());
  return true;
}
void put(Writer& w, const FriendList& m) {
  w.u32(m.request);
  w.u8(static_cast<uint8_t>(m.status));
  w.u16(m.total);
  w.u16(m.offset);
  w.u16(static_cast<uint16_t>(m.friends.size()));
  for (const auto& f : m.friends) {
    put(w, f.player);
    // Two flags share the byte: online alone gives 1, recent opponent alone 2, both 3. The reader
    // ignores the higher bits.
    w.u8(static_cast<uint8_t>((f.online ? 1 : 0) | (f.recentOpponent ? 2 : 0)));
  }
}
bool get(Reader& r, FriendList& m) {
  m.request = r.u32();
  m.status = static_cast<Status>(r.u8());
  m.total = r.u16();
  m.offset = r.u16();
  const uint16_t n = r.u16();
  // The least size per entry is for an empty name. Three friends need at least 33 bytes, so a
  // count of 3 with 30 left is refused before the list is resized.
  if (n > kFriendPage || n * 11u > r.remaining()) return false;  // 8 id + 2 length + 1 flags at the least
  m.friends.resize(n);
  for (auto& f : m.friends) {
    get(r, f.player);
    const uint8_t flags = r.u8();
    f.online = flags & 1;
    f.recentOpponent = flags & 2;
  }
  return true;
}
void put(Writer& w, const InvitationList& m) {
  w.u32(m.request);
  w.u8(static_cast<uint8_t>(m.invitations.size()));
  for (const auto& i : m.invitations) put(w, i);
}
bool get(Reader& r, InvitationList& m) {
  m.request = r.u32();
  m.invitations.resize(r.u8());
  for (auto& i : m.invitations) get(r, i);
  return true;
}
void put(Writer& w, const ScoreList& m) {
  w.u32(m.request);
  w.u8(static_cast<uint8_t>(m.status));
  w.u8(static_cast<uint8_t>(m.rows.size()));
  for (const auto& row : m.rows) {
    w.u64(row.playerId);
    w.u32(row.rank);
    w.i64(row.value);
  }
}
bool get(Reader& r, ScoreList& m) {
  m.request = r.u32();
  m.status = static_cast<Status>(r.u8());
  const uint8_t n = r.u8();
  // A list without rows is valid, unlike a LoadScores request for 0 rows. Each row takes 20 bytes:
  // 8 for the player, 4 for the rank and 8 for the value.
  if (n > kMaxScoreRows) return false;
  m.rows.resize(n);
  for (auto& row : m.rows) {
    row.playerId = r.u64();
    row.rank = r.u32();
    row.value = r.i64();
  }
  return true;
}
void put(Writer& w, const ProfileList& m) {
  w.u32(m.request);
  w.u8(static_cast<uint8_t>(m.status));
  w.u8(static_cast<uint8_t>(m.profiles.size()));
  for (const auto& p : m.profiles) put(w, p);
}
bool get(Reader& r, ProfileList& m) {
  m.request = r.u32();
  m.status = static_cast<Status>(r.u8());
  m.profiles.resize(r.u8());
  for (auto& p : m.profiles) get(r, p);
  return true;
}
// The kind decides which fields follow the ticket, so a new kind needs a case both here and in
// get(). Members that do not belong to the kind are not sent and keep their defaults after
// decoding.
void put(Writer& w, const RoomEvent& m) {
  w.u32(m.ticket);
  w.u8(static_cast<uint8_t>(m.kind));
  switch (m.kind) {
    case RoomEventKind::SetupProgress:
      w.f32(m.percent);
      break;
    case RoomEventKind::Connected:
      w.u8(m.success ? 1 : 0);
      w.u64(m.roomId);
      w.u8(static_cast<uint8_t>(m.participants.size()));
      for (const auto& p : m.participants) put(w, p);
      break;
    case RoomEventKind::Left:
      break;
    case RoomEventKind::ParticipantLeft:
      // The layout for this kind has exactly one participant and no count, so an empty list is
      // sent as a default Participant to keep the packet readable.
      put(w, m.participants.empty() ? Participant{} : m.participants.front());
      break;
    case RoomEventKind::PeersConnected:
    case RoomEventKind::PeersDisconnected:
      putIds(w, m.peers);
      break;
  }
}
bool get(Reader& r, RoomEvent& m) {
  m.ticket = r.u32();
  m.kind = static_cast<RoomEventKind>(r.u8());
  switch (m.kind) {
    case RoomEventKind::SetupProgress:
      m.percent = r.f32();
      return true;
    case RoomEventKind::Connected:
      m.success = r.u8() != 0;
      m.roomId = r.u64();
      m.participants.resize(r.u8());
      for (auto& p : m.participants) get(r, p);
      // One more than the opponent limit, which leaves room for the player as well as the
      // opponents.
      return m.participants.size() <= kMaxOpponents + 1u;
    case RoomEventKind::Left:
      return true;
    case RoomEventKind::ParticipantLeft:
      m.participants.resize(1);
      get(r, m.participants[0]);
      return true;
    case RoomEventKind::PeersConnected:
    case RoomEventKind::PeersDisconnected:
      return getIds(r, m.peers, kMaxOpponents + 1u);
  }
  return false;  // unknown kind
}
void put(Writer& w, const InvitationEvent& m) {
  put(w, m.invitation);
  w.u8(m.autoAccept ? 1 : 0);
}
bool get(Reader& r, InvitationEvent& m) {
  get(r, m.invitation);
  m.autoAccept = r.u8() != 0;
  return true;
}
void put(Writer& w, const RelayedMessage& m) {
  w.u64(m.senderId);
  w.bytes(m.payload);
}
// The payload again runs to the end of the packet, after the sender's id: 20 bytes of payload make
// a packet of 29 with the type byte and the 8-byte id.
bool get(Reader& r, RelayedMessage& m) {
  m.senderId = r.u64();
  auto rest = r.rest();
  m.payload.assign(rest.begin(), rest.end());
  return true;
}

}  // namespace

// The type byte comes from M::kType, and the overload of put() is picked by the message's C++
// type, so each type needs a kType of its own for decode() to tell packets apart.
template <class M>
std::vector<uint8_t> encode(const M& m) {
  std::vector<uint8_t> out;
  Writer w(out);
  w.u8(static_cast<uint8_t>(M::kType));
  put(w, m);
  return out;
}

// Gives no value for an empty packet, another message's type, a field out of range or a reader
// that is not done after get(). Callers can therefore use the fields of a returned message without
// repeating the range checks made in get().
template <class M>
std::optional<M> decode(std::span<const uint8_t> packet) {
  if (packet.empty() || packet[0] != static_cast<uint8_t>(M::kType)) return std::nullopt;
  Reader r(packet.subspan(1));
  M m;
  if (!get(r, m) || !r.done()) return std::nullopt;
  return m;
}

// The templates are defined in this source file and rely on overloads local to it, so other files
// can link only against the instantiations listed here. A new message needs its put(), its get()
// and a line below; without the line, its users fail at link time.
#define PROTOCOL_MESSAGE(M)                          \
  template std::vector<uint8_t> encode<M>(const M&); \
  template std::optional<M> decode<M>(std::span<const uint8_t>);
PROTOCOL_MESSAGE(Register)
PROTOCOL_MESSAGE(SignIn)
PROTOCOL_MESSAGE(SignOut)
PROTOCOL_MESSAGE(AddFriend)
PROTOCOL_MESSAGE(ListFriends)
PROTOCOL_MESSAGE(QuickMatch)
PROTOCOL_MESSAGE(CreateRoom)
PROTOCOL_MESSAGE(ListInvitations)
PROTOCOL_MESSAGE(AcceptInvitation)
PROTOCOL_MESSAGE(DeclineInvitation)
PROTOCOL_MESSAGE(LeaveRoom)
PROTOCOL_MESSAGE(RoomMessage)
PROTOCOL_MESSAGE(SubmitScore)
PROTOCOL_MESSAGE(LoadScores)
PROTOCOL_MESSAGE(LoadProfiles)
PROTOCOL_MESSAGE(SignInResult)
PROTOCOL_MESSAGE(Result)
PROTOCOL_MESSAGE(FriendList)
PROTOCOL_MESSAGE(InvitationList)
PROTOCOL_MESSAGE(ScoreList)
PROTOCOL_MESSAGE(ProfileList)
PROTOCOL_MESSAGE(RoomEvent)
PROTOCOL_MESSAGE(InvitationEvent)
PROTOCOL_MESSAGE(RelayedMessage)
PROTOCOL_MESSAGE(MoveSignIn)
PROTOCOL_MESSAGE(Challenge)
#undef PROTOCOL_MESSAGE

}  // namespace protocol
