#pragma once

// The game-services server's logic, without the network: sessions, players and friends, rooms
// with matchmaking and invitations, the room relay and the leaderboards. The ENet host
// (enet_host.h) feeds it connections, packets and disconnections by peer number and carries
// out its sends through Transport; tests and fuzz targets drive it the same way.
//
// Sessions: a connection becomes a session by Register or SignIn; the session is the
// connection, so every later request is the signed-in player's by construction and a relayed
// message's sender id comes from the session, never from the packet. A second sign-in of the
// same player ends the earlier connection.
//
// Rooms: a player is in at most one room or quick-match queue; a new request leaves the
// earlier one first. Room events carry the ticket (the request number) that asked for them,
// so a client can hand each room's events to the listener it gave with that request.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "protocol/messages.h"
#include "services/store.h"

namespace services {

class Transport {
 public:
  virtual ~Transport() = default;
  // Sends one packet; the channel decides reliability (protocol::kReliableChannel or
  // protocol::kUnreliableChannel).
  virtual void send(uint32_t peer, uint8_t channel, std::span<const uint8_t> packet) = 0;
  // Closes a connection from the server's side (a replaced session), after what is queued for
  // it has gone out.
  virtual void disconnect(uint32_t peer) = 0;
  // Closes a connection at once, nothing more sent and no disconnection reported back (a
  // connection that did not sign in in time, or that sends nothing but junk).
  virtual void close(uint32_t peer) { disconnect(peer); }
};

struct ServerSettings {
  std::vector<std::string> boards;  // the configured leaderboard identifiers
  // The values a board takes, in milliseconds: below the floor no run can finish, above the
  // ceiling no rider waits (and an i64 that holds a NaN or infinity bit pattern lies far above).
  // Per board where given, else the defaults.
  struct ScoreRange {
    int64_t floor = 5'000;
    int64_t ceiling = 3'600'000;
  };
  ScoreRange scoreRange;
  std::map<std::string, ScoreRange> boardRanges;
  // Packets per second and player on each channel, with a burst of one second's worth. An
  // honest client sends its rider's pose once per 50 Hz physics step (two unreliable packets
  // a step, 100 a second at any frame rate) and a few reliable requests a second: the default
  // leaves it four times that. Unreliable packets above the limit are dropped; reliable ones,
  // which ENet has acknowledged by then, are never dropped: a client that sends them faster
  // than the limit is disconnected with the reason logged.
  double rateLimit = 400;
  int64_t signInDeadlineMs = 5000;  // a connection without a session is closed after this long
  size_t maxUnsigned = 64;          // connections without a session at once; more are closed at once
  // Dropped packets a connection may send before it is closed (one over the rate or a room
  // message outside a room counts a tenth); each second forgives a tenth of them.
  double strikeLimit = 100;
  // Accounts one IP address may sign up: this many at once, one more each 3600 / N seconds.
  double signUpsPerHour = 20;
  // Unix seconds of wall time, for the leaderboard spans; replaceable by tests.
  std::function<int64_t()> clock;
  std::function<void(const std::string&)> log;  // one line per event, no newline
};

// Packets dropped since the start, by reason.
struct DropCounts {
  uint64_t malformed = 0;     // unknown type, short, trailing bytes, field out of range
  uint64_t oversized = 0;     // room payload above the channel's limit
  uint64_t outOfSession = 0;  // no session, or a room message from a player in no connected room
  uint64_t rateLimited = 0;   // unreliable packets above the rate limit
  uint64_t reliable = 0;      // how many of all the above came on the reliable channel
  uint64_t total() const { return malformed + oversized + outOfSession + rateLimited; }
};

// Connections the server closed itself, by reason.
struct ClosedCounts {
  uint64_t lateSignIn = 0;   // no session within the sign-in deadline
  uint64_t tooManyUnsigned = 0;  // over the cap of connections without a session
  uint64_t abusive = 0;      // over the limit of dropped packets
  uint64_t flooded = 0;      // reliable packets above the rate limit
  uint64_t total() const { return lateSignIn + tooManyUnsigned + abusive + flooded; }
};

class Server {
 public:
  Server(Store& store, Transport& transport, ServerSettings settings);

  // steadyMs is a monotonic clock in milliseconds (for the rate limit and the deadlines); tick()
  // brings it forward between packets and closes the connections whose sign-in deadline passed.
  // `address` is the peer's IP address as text (for the per-address limits and the log).
  void tick(int64_t steadyMs);
  void onConnect(uint32_t peer, const std::string& address = {});
  void onPacket(uint32_t peer, uint8_t channel, std::span<const uint8_t> packet, int64_t steadyMs);
  // timedOut: the peer stopped answering, as opposed to closing the connection.
  void onDisconnect(uint32_t peer, bool timedOut);

  size_t playersOnline() const { return byPlayer_.size(); }
  uint64_t relayed() const { return relayed_; }
  const DropCounts& drops() const { return drops_; }
  const ClosedCounts& closed() const { return closed_; }
  size_t connections() const { return sessions_.size(); }
  // The default board identifiers when no list is configured: "CgkIt9rv3lYQEAIQ01" to "CgkIt9rv3lYQEAIQ22".
  static std::vector<std::string> defaultBoards();

 private:
  struct Session {
    uint32_t peer = 0;
    std::string address;
    int64_t connectedMs = 0;
    double strikes = 0;  // dropped packets, less what time forgave
    int64_t lastStrikeMs = 0;
    uint64_t playerId = 0;  // 0 until signed in
    std::string name;
    // Token buckets of the rate limit, one per channel.
    struct Bucket {
      double tokens = 0;
      int64_t lastRefillMs = -1;
    };
    Bucket reliable, unreliable;
    protocol::Nonce nonce{};  // the latest Challenge; taken by the next sign-in
    bool nonceFresh = false;
    uint64_t room = 0;    // room id, 0 when in none
    uint32_t ticket = 0;  // the request that put the player in its room or queue
    bool queued = false;  // waiting in the quick-match queue
    uint8_t minOpponents = 0, maxOpponents = 0;
    uint32_t variant = 0;
  };
  struct Room {
    uint64_t id = 0;
    uint32_t variant = 0;
    uint8_t minOpponents = 1, maxOpponents = 1;
    bool connected = false;
    std::vector<uint64_t> members;  // player ids, in joining order
    std::vector<uint64_t> pendingInvitations;
  };
  struct PendingInvitation {
    protocol::Invitation invitation;
    uint64_t room = 0;
    uint64_t invitee = 0;
  };

  template <class M>
  void sendTo(const Session& s, const M& m);
  void log(const std::string& line);
  bool allow(Session::Bucket& b, int64_t steadyMs, double cost);
  bool takeNonce(Session& s, protocol::Nonce& out);
  bool signUpAllowed(const std::string& address, bool take);
  void drop(uint64_t& counter, const char* reason, uint32_t peer, double strike = 1.0);
  void closeConnection(uint32_t peer, uint64_t& counter, const char* reason);
  void logClosed(const char* reason, uint32_t peer);
  void receive(Session& s, uint8_t channel, std::span<const uint8_t> packet);
  void handle(Session& s, uint8_t channel, std::span<const uint8_t> packet);
  void relay(Session& s, uint8_t channel, std::span<const uint8_t> packet);

  void doRegister(Session& s, const protocol::Register& m);
  void doSignIn(Session& s, const protocol::SignIn& m);
  void doMoveSignIn(Session& s, const protocol::MoveSignIn& m);
  void beginSession(Session& s, uint64_t playerId, const std::string& name, uint32_t request);
  void endSession(Session& s, bool disconnected);
  void doAddFriend(Session& s, const protocol::AddFriend& m);
  void doListFriends(Session& s, const protocol::ListFriends& m);
  void doQuickMatch(Session& s, const protocol::QuickMatch& m);
  void doCreateRoom(Session& s, const protocol::CreateRoom& m);
  void doListInvitations(Session& s, const protocol::ListInvitations& m);
  void doAccept(Session& s, const protocol::AcceptInvitation& m);
  void doDecline(Session& s, const protocol::DeclineInvitation& m);
  void doSubmitScore(Session& s, const protocol::SubmitScore& m);
  void doLoadScores(Session& s, const protocol::LoadScores& m);
  void doLoadProfiles(Session& s, const protocol::LoadProfiles& m);

  // Takes the player out of its queue or room. `how` decides what the others hear.
  enum class Exit { Quiet, Left, Disconnected };
  void leaveCurrent(Session& s, Exit how);
  void tryMatch(const Session& newcomer);
  void connectRoom(Room& room);
  void failRoom(Room& room);
  void removeInvitation(uint64_t id);
  void roomEvent(const Session& s, protocol::RoomEventKind kind);
  std::vector<protocol::Participant> participants(const Room& room);
  Session* sessionOf(uint64_t playerId);
  bool boardKnown(const std::string& board) const;

  Store& store_;
  Transport& transport_;
  ServerSettings settings_;
  std::unordered_set<std::string> boards_;
  std::unordered_map<uint32_t, Session> sessions_;   // by peer
  std::unordered_map<uint64_t, uint32_t> byPlayer_;  // signed-in players -> peer
  std::deque<uint64_t> queue_;                       // quick-match queue, player ids, oldest first
  std::map<uint64_t, Room> rooms_;
  std::map<uint64_t, PendingInvitation> invitations_;
  uint64_t nextRoom_ = 1;
  uint64_t nextInvitation_ = 1;
  uint64_t relayed_ = 0;
  DropCounts drops_;
  bool reliablePacket_ = false;  // the channel of the packet being handled, for the drop counts
  ClosedCounts closed_;
  int64_t lastClosedLogMs_ = -1000000;
  struct SignUpBucket {
    double tokens = 0;
    int64_t lastMs = 0;
  };
  std::unordered_map<std::string, SignUpBucket> signUps_;  // by address
  std::vector<uint8_t> relayBuffer_;
  int64_t lastDropLogMs_ = -1000000;
  int64_t nowMs_ = 0;
};

}  // namespace services
