#pragma once

// The messages between the game's services client and trelvan-services. One ENet packet
// carries one message: byte 0 is its type (MsgType), the fields follow in the order declared
// below, encoded as wire.h says (little-endian, u16-length strings). README.md beside this file
// documents every message with its byte layout; keep the two in step.
//
// Channels: kReliableChannel carries every control message and reliable room messages;
// kUnreliableChannel carries only unreliable room messages (RoomMessage / RelayedMessage).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/proof.h"
#include "protocol/wire.h"

namespace protocol {

inline constexpr uint8_t kReliableChannel = 0;
inline constexpr uint8_t kUnreliableChannel = 1;
inline constexpr uint8_t kChannelCount = 2;
// The ENet disconnect data a client sends when it closes its connection on purpose; a peer
// that times out is reported with 0.
inline constexpr uint32_t kCleanDisconnect = 1;

// Room payload limits in bytes, the real-time room limits the game was written against.
inline constexpr size_t kMaxReliablePayload = 1400;
inline constexpr size_t kMaxUnreliablePayload = 1168;

inline constexpr size_t kSecretSize = 32;  // device secret, 256 bits
inline constexpr uint8_t kMaxOpponents = 7;
inline constexpr uint8_t kMaxScoreRows = 25;
inline constexpr uint8_t kMaxProfileIds = 100;
// Friends per FriendList answer (a page): 40 entries of at most 27 bytes stay under an MTU.
inline constexpr uint16_t kFriendPage = 40;

using Secret = std::array<uint8_t, kSecretSize>;

enum class MsgType : uint8_t {
  // client -> server
  Register = 0x01,
  SignIn = 0x02,
  SignOut = 0x03,
  AddFriend = 0x04,
  ListFriends = 0x05,
  QuickMatch = 0x06,
  CreateRoom = 0x07,
  ListInvitations = 0x08,
  AcceptInvitation = 0x09,
  DeclineInvitation = 0x0A,
  LeaveRoom = 0x0B,
  RoomMessage = 0x0C,
  SubmitScore = 0x0D,
  LoadScores = 0x0E,
  LoadProfiles = 0x0F,
  MoveSignIn = 0x10,
  // server -> client
  SignInResult = 0x81,
  Result = 0x82,
  FriendList = 0x83,
  InvitationList = 0x84,
  ScoreList = 0x85,
  ProfileList = 0x86,
  RoomEvent = 0x87,
  InvitationEvent = 0x88,
  RelayedMessage = 0x89,
  Challenge = 0x8A,
};

enum class Status : uint8_t {
  Ok = 0,
  BadRequest = 1,      // fields out of range
  NotSignedIn = 2,     // the connection has no session
  NameInvalid = 3,     // display name fails the rules (names.h)
  NameTaken = 4,       // another account has that display name
  BadCredentials = 5,  // unknown player id or wrong secret
  NotFound = 6,        // no such player, invitation or board
  StorageError = 7,    // the store refused the write; nothing was recorded
  TooManySignUps = 8,  // this address signed up too many accounts lately; try again later
  KeyMissing = 9,      // the account was made before public keys: sign in once with MoveSignIn
};

enum class TimeSpan : uint8_t { Daily = 0, Weekly = 1, AllTime = 2 };
enum class Collection : uint8_t { Public = 0, Social = 1 };

struct Participant {
  uint64_t playerId = 0;
  std::string name;
  bool operator==(const Participant&) const = default;
};

// ---- client -> server ---------------------------------------------------------------------

// Registers the device's public key (proof.h) under a display name, or a name the server makes
// when `name` is empty; the signature is over the connection's latest Challenge, player id 0.
struct Register {
  static constexpr MsgType kType = MsgType::Register;
  uint32_t request = 0;
  std::string name;
  PublicKey key{};
  Signature signature{};
};
// Signs in by a signature over the connection's latest Challenge and the player id.
struct SignIn {
  static constexpr MsgType kType = MsgType::SignIn;
  uint32_t request = 0;
  uint64_t playerId = 0;
  Signature signature{};
};
// Moves an account made before public keys to one: the device secret, once, for the server to
// check against what it stored, with the public key that replaces it and a signature as SignIn's.
struct MoveSignIn {
  static constexpr MsgType kType = MsgType::MoveSignIn;
  uint32_t request = 0;
  uint64_t playerId = 0;
  Secret secret{};
  PublicKey key{};
  Signature signature{};
};
struct SignOut {
  static constexpr MsgType kType = MsgType::SignOut;
};
struct AddFriend {
  static constexpr MsgType kType = MsgType::AddFriend;
  uint32_t request = 0;
  std::string name;
};
struct ListFriends {
  static constexpr MsgType kType = MsgType::ListFriends;
  uint32_t request = 0;
  uint16_t offset = 0;  // the first entry wanted; the answer holds up to kFriendPage from there
};
struct QuickMatch {
  static constexpr MsgType kType = MsgType::QuickMatch;
  uint32_t request = 0;  // also the ticket that the room's RoomEvents carry
  uint8_t minOpponents = 1;
  uint8_t maxOpponents = 1;
  uint32_t variant = 0;
};
struct CreateRoom {
  static constexpr MsgType kType = MsgType::CreateRoom;
  uint32_t request = 0;  // ticket, as for QuickMatch
  uint8_t minOpponents = 1;
  uint8_t maxOpponents = 1;
  uint32_t variant = 0;
  std::vector<uint64_t> invitees;  // u8 count, then u64 each; 1 to maxOpponents
};
struct ListInvitations {
  static constexpr MsgType kType = MsgType::ListInvitations;
  uint32_t request = 0;
};
struct AcceptInvitation {
  static constexpr MsgType kType = MsgType::AcceptInvitation;
  uint32_t request = 0;  // ticket, as for QuickMatch
  uint64_t invitationId = 0;
};
struct DeclineInvitation {
  static constexpr MsgType kType = MsgType::DeclineInvitation;
  uint32_t request = 0;
  uint64_t invitationId = 0;
};
struct LeaveRoom {
  static constexpr MsgType kType = MsgType::LeaveRoom;
};
// The payload is the rest of the packet; reliability is the channel it came on.
struct RoomMessage {
  static constexpr MsgType kType = MsgType::RoomMessage;
  std::vector<uint8_t> payload;
};
struct SubmitScore {
  static constexpr MsgType kType = MsgType::SubmitScore;
  uint32_t request = 0;
  std::string board;
  int64_t value = 0;  // milliseconds, >= 0; lower is better
};
struct LoadScores {
  static constexpr MsgType kType = MsgType::LoadScores;
  uint32_t request = 0;
  std::string board;
  uint8_t rows = 3;  // 1 to kMaxScoreRows, starting at the top
  Collection collection = Collection::Public;
  TimeSpan span = TimeSpan::Weekly;
};
struct LoadProfiles {
  static constexpr MsgType kType = MsgType::LoadProfiles;
  uint32_t request = 0;
  std::vector<uint64_t> ids;  // u8 count, up to kMaxProfileIds
};

// ---- server -> client ---------------------------------------------------------------------

struct SignInResult {
  static constexpr MsgType kType = MsgType::SignInResult;
  uint32_t request = 0;
  Status status = Status::Ok;
  uint64_t playerId = 0;  // zero and empty unless status is Ok
  std::string name;
};
struct Result {
  static constexpr MsgType kType = MsgType::Result;
  uint32_t request = 0;
  Status status = Status::Ok;
};
struct FriendList {
  static constexpr MsgType kType = MsgType::FriendList;
  struct Entry {
    Participant player;
    bool online = false;
    bool recentOpponent = false;  // met in a room, not added by name
    bool operator==(const Entry&) const = default;
  };
  uint32_t request = 0;
  Status status = Status::Ok;  // StorageError: the list could not be read (no entries then)
  uint16_t total = 0;          // entries on the whole list
  uint16_t offset = 0;         // where this page starts
  std::vector<Entry> friends;  // u16 count, at most kFriendPage
};
struct Invitation {
  uint64_t invitationId = 0;
  Participant inviter;
  uint32_t variant = 0;
  bool operator==(const Invitation&) const = default;
};
struct InvitationList {
  static constexpr MsgType kType = MsgType::InvitationList;
  uint32_t request = 0;
  std::vector<Invitation> invitations;  // u8 count
};
struct ScoreList {
  static constexpr MsgType kType = MsgType::ScoreList;
  struct Row {
    uint64_t playerId = 0;
    uint32_t rank = 0;  // 1 for the best
    int64_t value = 0;
    bool operator==(const Row&) const = default;
  };
  uint32_t request = 0;
  Status status = Status::Ok;
  std::vector<Row> rows;  // u8 count
};
struct ProfileList {
  static constexpr MsgType kType = MsgType::ProfileList;
  uint32_t request = 0;
  Status status = Status::Ok;  // StorageError: the profiles could not be read (none then)
  std::vector<Participant> profiles;  // u8 count; unknown ids are left out
};

enum class RoomEventKind : uint8_t {
  SetupProgress = 1,      // f32 percent
  Connected = 2,          // u8 success, u64 roomId, u8 count, participants (self included)
  Left = 3,               // no fields: this player is out of the room
  ParticipantLeft = 4,    // one participant
  PeersConnected = 5,     // u8 count, u64 player ids
  PeersDisconnected = 6,  // u8 count, u64 player ids
};
struct RoomEvent {
  static constexpr MsgType kType = MsgType::RoomEvent;
  uint32_t ticket = 0;  // the request that asked for this room
  RoomEventKind kind = RoomEventKind::SetupProgress;
  float percent = 0;                      // SetupProgress
  bool success = false;                   // Connected
  uint64_t roomId = 0;                    // Connected
  std::vector<Participant> participants;  // Connected: all; ParticipantLeft: exactly one
  std::vector<uint64_t> peers;            // PeersConnected / PeersDisconnected
};
struct InvitationEvent {
  static constexpr MsgType kType = MsgType::InvitationEvent;
  Invitation invitation;
  bool autoAccept = false;
};
// Sent by the server when a connection opens and after every Register, SignIn and MoveSignIn:
// the nonce the next of them signs.
struct Challenge {
  static constexpr MsgType kType = MsgType::Challenge;
  Nonce nonce{};
};
struct RelayedMessage {
  static constexpr MsgType kType = MsgType::RelayedMessage;
  uint64_t senderId = 0;  // set by the server from the sender's session
  std::vector<uint8_t> payload;
};

// Encodes a message with its type byte first.
template <class M>
std::vector<uint8_t> encode(const M& m);

// Decodes a whole packet as message M: nullopt when the type byte differs, a field runs off
// the end, bytes are left over or a field breaks its stated range (counts above their limits).
template <class M>
std::optional<M> decode(std::span<const uint8_t> packet);

// The type byte of a packet, nullopt for an empty one. Unknown values are returned as they
// stand; callers switch over the known ones.
inline std::optional<MsgType> peekType(std::span<const uint8_t> packet) {
  if (packet.empty()) return std::nullopt;
  return static_cast<MsgType>(packet[0]);
}

}  // namespace protocol
