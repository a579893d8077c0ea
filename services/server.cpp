/*
 * Runs the online service: accounts, friends, quick matches, invited rooms, relayed room messages
 * and leaderboards. onPacket() charges each packet to the connection's allowance, then receive()
 * passes room messages to relay() and the rest to handle(), which decodes them and calls one
 * handler. sessions_ is keyed by peer and byPlayer_ leads from a signed-in player to its peer;
 * beginSession() and endSession() keep the two in step. Rooms, queue and invitations live in
 * memory and name players by id, so a session is looked up anew at each use. Accounts, friends and
 * scores go through the store, whose StoreError the handlers catch.
 */
#include "services/server.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "protocol/boards.h"
#include "services/names.h"
#include "services/secrets.h"
#include "services/spans.h"

namespace services {

using namespace protocol;

namespace {

// Setup progress reported while a room waits for players, and when it is complete (percent).
constexpr float kWaitingProgress = 20.0f;
constexpr float kCompleteProgress = 100.0f;
// What a dropped packet counts towards closing its connection: a whole strike for junk, a tenth
// for what an honest client sends now and then (a burst over the rate, race messages still on
// their way when its room ends) and costs little to drop.
constexpr double kCheapStrike = 0.1;
// Waiting players tried as the first of a quick-match group per arrival: bounds the work of a
// long queue of players nobody fits.
constexpr size_t kMatchOpeners = 64;
// Friends one player may add by name.
constexpr int kMaxFriends = kListedFriends;

// What each request costs of the connection's packet allowance (--rate-limit a second): a race
// message or a small request costs one, a request that reads the store or checks a signature
// costs as much as the many race messages the server could relay in its time.
double costOf(uint8_t type) {
  // The byte comes straight from the packet, before any decoding; an unknown type costs one here
  // and is dropped later in handle(). A bucket never holds more than the rate limit, so the
  // setting must be at least 50 for a Register to pass at all.
  switch (static_cast<MsgType>(type)) {
    case MsgType::Register:
      return 50;
    case MsgType::SignIn:
    case MsgType::MoveSignIn:
      return 20;
    case MsgType::ListFriends:
    case MsgType::LoadScores:
    case MsgType::LoadProfiles:
      return 10;
    case MsgType::AddFriend:
    case MsgType::SubmitScore:
    case MsgType::CreateRoom:
      return 5;
    default:
      return 1;
  }
}

// Names the server gives: "Rider" and the account's id. A player may not choose one of that
// form ("rider", an optional '-', digits, in any letter case), so they never run out.
bool reservedName(const std::string& name) {
  // The shortest reserved name has six characters ("rider7"), and this test also makes name[5]
  // below valid. "Rider-12" is reserved; "rider-" is not, since no digit follows the '-', and
  // neither is "rider12a".
  if (name.size() < 6) return false;
  std::string head = name.substr(0, 5);
  for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (head != "rider") return false;
  size_t i = 5;
  if (name[i] == '-') ++i;
  return i < name.size() && name.find_first_not_of("0123456789", i) == std::string::npos;
}

std::string idText(uint64_t id) { return std::to_string(id); }

}  // namespace

Server::Server(Store& store, Transport& transport, ServerSettings settings)
    : store_(store), transport_(transport), settings_(std::move(settings)) {
  // The defaults must be in place before boards_ is filled from the same list, or boardKnown()
  // would refuse every board of a server that names none.
  if (settings_.boards.empty()) settings_.boards = defaultBoards();
  boards_.insert(settings_.boards.begin(), settings_.boards.end());
  if (!settings_.clock) settings_.clock = [] { return static_cast<int64_t>(std::time(nullptr)); };
  // Holds the header and the largest reliable payload, so relay() can refill this one buffer for
  // each message without growing it.
  relayBuffer_.reserve(16 + kMaxReliablePayload);
}

std::vector<std::string> Server::defaultBoards() { return defaultBoardIds(); }

void Server::log(const std::string& line) {
  if (settings_.log) settings_.log(line);
}

// Everything the server says itself goes out on the reliable channel; only relay() sends on the
// channel a packet came in on.
template <class M>
void Server::sendTo(const Session& s, const M& m) {
  const auto bytes = encode(m);
  transport_.send(s.peer, kReliableChannel, bytes);
}

// Null when the player is not signed in. The pointer leads into sessions_, so it must not be kept
// past the erasing of that peer's entry.
Server::Session* Server::sessionOf(uint64_t playerId) {
  const auto it = byPlayer_.find(playerId);
  if (it == byPlayer_.end()) return nullptr;
  const auto s = sessions_.find(it->second);
  return s == sessions_.end() ? nullptr : &s->second;
}

bool Server::boardKnown(const std::string& board) const { return boards_.count(board) != 0; }

void Server::onConnect(uint32_t peer, const std::string& address) {
  Session s;
  s.peer = peer;
  s.address = address;
  s.connectedMs = nowMs_;
  s.lastStrikeMs = nowMs_;
  // Counted before the newcomer is added, so it does not count itself: with maxUnsigned 10 and ten
  // connections waiting, the eleventh is closed. Each entry of byPlayer_ belongs to one session,
  // so the difference is the number not signed in.
  const size_t unsignedNow = sessions_.size() - byPlayer_.size();
  // Stored even when it is about to be refused, because closeConnection() does nothing for a peer
  // it cannot find in sessions_.
  sessions_[peer] = s;
  if (unsignedNow >= settings_.maxUnsigned) {
    closeConnection(peer, closed_.tooManyUnsigned, "too many connections without a session");
    return;
  }
  log("connect peer " + std::to_string(peer) + (address.empty() ? std::string() : " from " + address));
  Session& fresh = sessions_[peer];
  // The client has to sign this nonce, so it goes out unasked as the first message of the
  // connection.
  fresh.nonce = newNonce();
  fresh.nonceFresh = true;
  sendTo(fresh, Challenge{fresh.nonce});
}

// `out` receives the nonce the signature at hand must cover, while the session already holds its
// successor. The sign-in handlers call this before they judge the request, so a refused attempt
// uses up its nonce as well.
bool Server::takeNonce(Session& s, Nonce& out) {
  // The nonce is good for one sign-in; the next one comes out at once, ahead of the answer, so
  // that a client retrying after the answer already holds it.
  out = s.nonce;
  const bool fresh = s.nonceFresh;
  s.nonce = newNonce();
  s.nonceFresh = true;
  sendTo(s, Challenge{s.nonce});
  return fresh;
}

// A token bucket per address that holds signUpsPerHour tokens and refills over an hour: with a cap
// of 5, one sign-up comes back every 12 minutes. With `take` false it only asks. A cap below 1
// refuses every sign-up, since the bucket never reaches a whole token.
bool Server::signUpAllowed(const std::string& address, bool take) {
  const double cap = settings_.signUpsPerHour;
  // Forgetting a full bucket changes no answer, because an address not in the map starts with a
  // full one. The sweep walks the whole map, so it waits until the map has grown large.
  if (signUps_.size() > 100000)  // forget addresses whose bucket is full again
    std::erase_if(signUps_, [&](const auto& kv) {
      return kv.second.tokens + cap * static_cast<double>(nowMs_ - kv.second.lastMs) / 3.6e6 >= cap;
    });
  auto [it, added] = signUps_.try_emplace(address);
  SignUpBucket& b = it->second;
  if (added) b.tokens = cap;
  else b.tokens = std::min(cap, b.tokens + cap * static_cast<double>(nowMs_ - b.lastMs) / 3.6e6);
  b.lastMs = nowMs_;
  if (b.tokens < 1.0) return false;
  if (take) b.tokens -= 1.0;
  return true;
}

// The host must call this regularly, as silent connections send no packet that could trigger the
// deadline. The clock is only moved forward, so a smaller steadyMs leaves it where it was.
void Server::tick(int64_t steadyMs) {
  nowMs_ = std::max(nowMs_, steadyMs);
  if (sessions_.size() == byPlayer_.size()) return;  // everyone is signed in
  // Collected first and closed afterwards, because closeConnection() erases from sessions_ and
  // would invalidate the iterator of the loop.
  std::vector<uint32_t> late;
  for (const auto& [peer, s] : sessions_)
    if (!s.playerId && nowMs_ - s.connectedMs >= settings_.signInDeadlineMs) late.push_back(peer);
  for (uint32_t peer : late) closeConnection(peer, closed_.lateSignIn, "no sign-in within the deadline");
}

// `counter` is the field of closed_ for this reason. The session ends before its entry is erased,
// since endSession() still needs its player and room. Any Session reference to this peer is dead
// afterwards, so callers return or look the peer up again. A later onDisconnect() for the peer
// finds no session and does nothing.
void Server::closeConnection(uint32_t peer, uint64_t& counter, const char* reason) {
  const auto it = sessions_.find(peer);
  if (it == sessions_.end()) return;
  ++counter;
  endSession(it->second, true);
  sessions_.erase(it);
  transport_.close(peer);
  logClosed(reason, peer);
}

void Server::logClosed(const char* reason, uint32_t peer) {
  // As with dropped packets: one line a second at most, with the running totals.
  if (nowMs_ - lastClosedLogMs_ < 1000) return;
  // Closings within the same second get no line of their own, but the totals of the next line
  // include them.
  lastClosedLogMs_ = nowMs_;
  log("closed " + std::to_string(closed_.total()) + " connections so far (late sign-in " +
      std::to_string(closed_.lateSignIn) + ", too many without a session " + std::to_string(closed_.tooManyUnsigned) +
      ", junk " + std::to_string(closed_.abusive) + ", reliable flood " + std::to_string(closed_.flooded) + "); latest: " + reason + ", peer " + std::to_string(peer));
}

void Server::onDisconnect(uint32_t peer, bool timedOut) {
  const auto it = sessions_.find(peer);
  if (it == sessions_.end()) return;
  // Logged before endSession(), which sets the player id to 0.
  log(std::string(timedOut ? "timeout" : "disconnect") + " peer " + std::to_string(peer) +
      (it->second.playerId ? " player " + idText(it->second.playerId) : std::string()));
  endSession(it->second, true);
  sessions_.erase(it);
}

// A token bucket that holds one second's allowance. With a rateLimit of 100, five sign-ins at 20
// each pass at once, and after that one more every 200 ms. A refused packet takes no tokens.
bool Server::allow(Session::Bucket& b, int64_t steadyMs, double cost) {
  const double cap = settings_.rateLimit;
  // A negative time marks a bucket not used yet; it starts full, so a new connection can send a
  // burst at once.
  if (b.lastRefillMs < 0) {
    b.tokens = cap;
  } else if (steadyMs > b.lastRefillMs) {
    b.tokens = std::min(cap, b.tokens + cap * static_cast<double>(steadyMs - b.lastRefillMs) / 1000.0);
  }
  b.lastRefillMs = std::max(b.lastRefillMs, steadyMs);
  if (b.tokens < cost) return false;
  b.tokens -= cost;
  return true;
}

// Counts a dropped packet and adds to the connection's strikes, but never closes it: the callers
// still hold a reference to the session, so onPacket() does the closing once they have returned.
// reliablePacket_ must be set for the packet at hand before this runs.
void Server::drop(uint64_t& counter, const char* reason, uint32_t peer, double strike) {
  ++counter;
  if (reliablePacket_) ++drops_.reliable;
  if (const auto it = sessions_.find(peer); it != sessions_.end()) {
    Session& s = it->second;
    // A tenth of the limit is forgiven each second, so a full count fades in ten seconds. With a
    // strikeLimit of 50, five strikes a second can go on forever without adding up, while ten a
    // second gain about five each second and pass the limit after some ten seconds.
    const double forgiven = settings_.strikeLimit / 10.0 * static_cast<double>(nowMs_ - s.lastStrikeMs) / 1000.0;
    s.strikes = std::max(0.0, s.strikes - std::max(0.0, forgiven)) + strike;
    s.lastStrikeMs = nowMs_;
  }
  // A flood of bad packets must not become a flood of log lines: at most one a second, with
  // the running totals.
  if (nowMs_ - lastDropLogMs_ < 1000) return;
  lastDropLogMs_ = nowMs_;
  log("dropped " + std::to_string(drops_.total()) + " packets so far, " + std::to_string(drops_.reliable) +
      " of them reliable (malformed " + std::to_string(drops_.malformed) +
      ", oversized " + std::to_string(drops_.oversized) + ", out of session " + std::to_string(drops_.outOfSession) +
      ", rate limited " + std::to_string(drops_.rateLimited) + "); latest: " + reason + " from peer " +
      std::to_string(peer));
}

void Server::onPacket(uint32_t peer, uint8_t channel, std::span<const uint8_t> packet, int64_t steadyMs) {
  // Moved first, so that the allowance, the strikes and the log limits below all work with the
  // time of this packet.
  nowMs_ = std::max(nowMs_, steadyMs);
  const auto it = sessions_.find(peer);
  if (it == sessions_.end()) return;  // the host reports packets only for connected peers
  // Tells drop() which kind of packet is at hand, as its own arguments do not say.
  reliablePacket_ = channel == kReliableChannel;
  // Reliable and unreliable packets draw on separate buckets, each with the full rate, so a burst
  // of unreliable race data cannot use up the allowance for requests. The price is taken from the
  // first byte before decoding, so malformed packets are paid for too.
  if (!allow(reliablePacket_ ? it->second.reliable : it->second.unreliable, nowMs_,
             packet.empty() ? 1.0 : costOf(packet[0]))) {
    // ENet has acknowledged a reliable packet by now: dropping it would lose it for good (a
    // race's start or finish is never sent again), so a flood of them closes the connection.
    if (reliablePacket_) return closeConnection(peer, closed_.flooded, "reliable packets above the rate limit");
    drop(drops_.rateLimited, "rate limit", peer, kCheapStrike);
  } else {
    receive(it->second, channel, packet);
  }
  // The session may be gone (a sign-in that replaced it ends it, not erases it), so look again.
  if (const auto again = sessions_.find(peer); again != sessions_.end() && again->second.strikes > settings_.strikeLimit)
    closeConnection(peer, closed_.abusive, "too many dropped packets");
}

void Server::receive(Session& s, uint8_t channel, std::span<const uint8_t> packet) {
  const uint32_t peer = s.peer;
  // Looked at before the channel test, because room messages may use either channel while every
  // other request must come on the reliable one.
  if (!packet.empty() && packet[0] == static_cast<uint8_t>(MsgType::RoomMessage)) {
    relay(s, channel, packet);
    return;
  }
  if (channel != kReliableChannel) {
    drop(drops_.malformed, "control message on the unreliable channel", peer);
    return;
  }
  handle(s, channel, packet);
}

void Server::relay(Session& s, uint8_t channel, std::span<const uint8_t> packet) {
  // receive() passes only packets that hold at least the type byte, so this cannot wrap below
  // zero.
  const size_t payload = packet.size() - 1;
  const size_t limit = channel == kReliableChannel ? kMaxReliablePayload : kMaxUnreliablePayload;
  if (channel > kUnreliableChannel || payload == 0) {
    drop(drops_.malformed, "empty room message", s.peer);
    return;
  }
  if (payload > limit) {
    drop(drops_.oversized, "oversized room message", s.peer);
    return;
  }
  if (!s.playerId || !s.room) {
    drop(drops_.outOfSession, "room message outside a room", s.peer, kCheapStrike);
    return;
  }
  // The room must have connected: while it still waits for players, its members have not been told
  // who the others are.
  const auto room = rooms_.find(s.room);
  if (room == rooms_.end() || !room->second.connected) {
    drop(drops_.outOfSession, "room message before the room connected", s.peer, kCheapStrike);
    return;
  }
  // RelayedMessage: type, the sender's id from its session, the payload as it came.
  relayBuffer_.clear();
  // The id comes from the session, not from the packet, so a client cannot speak in another
  // player's name.
  Writer w(relayBuffer_);
  w.u8(static_cast<uint8_t>(MsgType::RelayedMessage));
  w.u64(s.playerId);
  w.bytes(packet.subspan(1));
  // Each copy keeps the sender's channel and with it the sender's choice of delivery. The sender
  // gets no echo, and a member without a session is passed over.
  for (uint64_t member : room->second.members) {
    if (member == s.playerId) continue;
    if (const Session* other = sessionOf(member)) {
      transport_.send(other->peer, channel, relayBuffer_);
      ++relayed_;
    }
  }
}

// Decodes one control message and runs its handler. Unknown types and packets that do not decode
// are dropped and counted without an answer, as there is no request number to answer to.
void Server::handle(Session& s, uint8_t channel, std::span<const uint8_t> packet) {
  const auto type = peekType(packet);
  if (!type) {
    drop(drops_.malformed, "empty packet", s.peer);
    return;
  }
  // Decodes the packet as M and runs the handler; a packet that does not decode is dropped.
  auto run = [&](auto tag, auto handler, bool needsSession) {
    using M = decltype(tag);
    auto m = decode<M>(packet);
    if (!m) {
      drop(drops_.malformed, "malformed message", s.peer);
      return;
    }
    if (needsSession && !s.playerId) {
      drop(drops_.outOfSession, "request without a session", s.peer);
      // Only messages with a request number get this answer, so that the client does not wait for
      // a reply that never comes; for the others there is nothing to match it to.
      if constexpr (requires { m->request; }) sendTo(s, Result{m->request, Status::NotSignedIn});
      return;
    }
    (this->*handler)(s, *m);
  };
  // The three sign-in messages pass false because they are what starts a session. SignOut and
  // LeaveRoom carry nothing a handler would need, so they are decoded only to check their form.
  switch (*type) {
    case MsgType::Register:
      return run(protocol::Register{}, &Server::doRegister, false);
    case MsgType::SignIn:
      return run(protocol::SignIn{}, &Server::doSignIn, false);
    case MsgType::MoveSignIn:
      return run(protocol::MoveSignIn{}, &Server::doMoveSignIn, false);
    case MsgType::SignOut:
      if (!decode<protocol::SignOut>(packet)) return drop(drops_.malformed, "malformed message", s.peer);
      if (!s.playerId) return drop(drops_.outOfSession, "sign-out without a session", s.peer);
      log("sign-out player " + idText(s.playerId));
      // The connection stays open and holds the nonce it was last sent, so the client can sign in
      // again on it.
      endSession(s, false);
      return;
    case MsgType::AddFriend:
      return run(protocol::AddFriend{}, &Server::doAddFriend, true);
    case MsgType::ListFriends:
      return run(protocol::ListFriends{}, &Server::doListFriends, true);
    case MsgType::QuickMatch:
      return run(protocol::QuickMatch{}, &Server::doQuickMatch, true);
    case MsgType::CreateRoom:
      return run(protocol::CreateRoom{}, &Server::doCreateRoom, true);
    case MsgType::ListInvitations:
      return run(protocol::ListInvitations{}, &Server::doListInvitations, true);
    case MsgType::AcceptInvitation:
      return run(protocol::AcceptInvitation{}, &Server::doAccept, true);
    case MsgType::DeclineInvitation:
      return run(protocol::DeclineInvitation{}, &Server::doDecline, true);
    case MsgType::LeaveRoom:
      if (!decode<protocol::LeaveRoom>(packet)) return drop(drops_.malformed, "malformed message", s.peer);
      if (!s.playerId) return drop(drops_.outOfSession, "leave without a session", s.peer);
      leaveCurrent(s, Exit::Left);
      return;
    case MsgType::SubmitScore:
      return run(protocol::SubmitScore{}, &Server::doSubmitScore, true);
    case MsgType::LoadScores:
      return run(protocol::LoadScores{}, &Server::doLoadScores, true);
    case MsgType::LoadProfiles:
      return run(protocol::LoadProfiles{}, &Server::doLoadProfiles, true);
    default:
      drop(drops_.malformed, "unknown message type", s.peer);
      return;
  }
}

// ---- sessions ------------------------------------------------------------------------------

void Server::doRegister(Session& s, const protocol::Register& m) {
  // A connection carries one player at a time, so the present session ends first and stays ended
  // even if the sign-up is refused below.
  if (s.playerId) endSession(s, false);
  Nonce nonce;
  // The account has no id yet, so the signature covers player id 0.
  if (!takeNonce(s, nonce) || !verifySignIn(m.key, m.signature, nonce, 0)) {
    log("sign-up refused from peer " + std::to_string(s.peer) + ": no proof of the key");
    return sendTo(s, SignInResult{m.request, Status::BadCredentials, 0, {}});
  }
  const bool chosen = !m.name.empty();
  if (chosen && (!validDisplayName(m.name) || reservedName(m.name)))
    return sendTo(s, SignInResult{m.request, Status::NameInvalid, 0, {}});
  // Only asks here; the token is taken after the account exists, so a name already taken or a
  // store error does not use up a sign-up. nowMs_ does not change in between, so the second call
  // finds the same token.
  if (!signUpAllowed(s.address, false)) {
    log("sign-up refused from " + (s.address.empty() ? "peer " + std::to_string(s.peer) : s.address) +
        ": too many from that address lately");
    return sendTo(s, SignInResult{m.request, Status::TooManySignUps, 0, {}});
  }
  std::optional<uint64_t> id;
  std::string name = m.name;
  try {
    if (chosen) {
      id = store_.createAccount(name, m.key);
    } else {
      // Made under a name no player can choose ('#' is not allowed), then named after its id.
      char placeholder[24];
      // '#', sixteen hex digits and the closing zero make 18 characters, within the 24. The digits
      // come from the random nonce, so two placeholders hardly ever meet.
      std::snprintf(placeholder, sizeof placeholder, "#%02x%02x%02x%02x%02x%02x%02x%02x", nonce[0], nonce[1],
                    nonce[2], nonce[3], nonce[4], nonce[5], nonce[6], nonce[7]);
      id = store_.createAccount(placeholder, m.key);
      if (id) {
        // An older installation may have chosen "Rider<id>" before such names were kept back.
        name = "Rider" + idText(*id);
        // A false answer means the name is in use: account 42 becomes "Rider42", or else
        // "Rider-42". If both are in use, the throw ends in the handler below and the client hears
        // StorageError.
        if (!store_.renameAccount(*id, name)) {
          name = "Rider-" + idText(*id);
          if (!store_.renameAccount(*id, name)) throw StoreError("no free name for account " + idText(*id));
        }
      }
    }
  } catch (const StoreError& e) {
    log(std::string("store error on register: ") + e.what());
    sendTo(s, SignInResult{m.request, Status::StorageError, 0, {}});
    return;
  }
  // The store answers with no id when the name is in use, which is no error: the client can try
  // another.
  if (!id) {
    sendTo(s, SignInResult{m.request, Status::NameTaken, 0, {}});
    return;
  }
  signUpAllowed(s.address, true);
  log("register player " + idText(*id) + " \"" + name + "\"");
  beginSession(s, *id, name, m.request);
}

void Server::doSignIn(Session& s, const protocol::SignIn& m) {
  // As with a sign-up, the present session ends before the new one is judged, so a refused sign-in
  // leaves the connection signed out.
  if (s.playerId) endSession(s, false);
  Nonce nonce;
  const bool fresh = takeNonce(s, nonce);
  std::optional<Account> a;
  try {
    a = store_.account(m.playerId);
  } catch (const StoreError& e) {
    log(std::string("store error on sign-in: ") + e.what());
    sendTo(s, SignInResult{m.request, Status::StorageError, 0, {}});
    return;
  }
  if (a && !a->key && fresh) {
    // Made before public keys: the device moves it over with MoveSignIn.
    return sendTo(s, SignInResult{m.request, Status::KeyMissing, 0, {}});
  }
  // The order of the tests matters: an account without a key gets past the check above only when
  // the nonce is not fresh, and then !fresh stops the evaluation before *a->key is read.
  if (!a || !fresh || !verifySignIn(*a->key, m.signature, nonce, m.playerId)) {
    log("sign-in refused for player " + idText(m.playerId) + " from peer " + std::to_string(s.peer));
    sendTo(s, SignInResult{m.request, Status::BadCredentials, 0, {}});
    return;
  }
  beginSession(s, a->id, a->name, m.request);
}

void Server::doMoveSignIn(Session& s, const protocol::MoveSignIn& m) {
  // Moves an account that still has a secret hash over to a public key and signs it in with the
  // same request.
  if (s.playerId) endSession(s, false);
  Nonce nonce;
  const bool fresh = takeNonce(s, nonce);
  try {
    const auto a = store_.account(m.playerId);
    // Only an account still without a key takes its secret, and only with a key signed for this
    // connection: whoever holds the secret owns the account and chooses its key.
    if (!a || a->key || !fresh || !secretMatches(m.secret, a->salt, a->hash) ||
        !verifySignIn(m.key, m.signature, nonce, m.playerId)) {
      log("moving sign-in refused for player " + idText(m.playerId) + " from peer " + std::to_string(s.peer));
      return sendTo(s, SignInResult{m.request, Status::BadCredentials, 0, {}});
    }
    // Stored before the session begins: if the store fails, nobody is signed in and the client
    // hears StorageError. Once the key is there, the a->key test above refuses any further move of
    // this account.
    store_.setKey(a->id, m.key);
    log("player " + idText(a->id) + " moved to sign-in by key");
    beginSession(s, a->id, a->name, m.request);
  } catch (const StoreError& e) {
    log(std::string("store error on moving sign-in: ") + e.what());
    sendTo(s, SignInResult{m.request, Status::StorageError, 0, {}});
  }
}

// Callers have already ended any earlier session on `s` and checked the player's proof. `name` is
// kept in the session, so rooms and invitations need no store read for it.
void Server::beginSession(Session& s, uint64_t playerId, const std::string& name, uint32_t request) {
  if (Session* old = sessionOf(playerId); old && old != &s) {
    // One connection per player: the newer sign-in wins, the older connection is closed.
    log("player " + idText(playerId) + " signed in again; closing peer " + std::to_string(old->peer));
    const uint32_t oldPeer = old->peer;
    // Must come before byPlayer_ is set below, because endSession() erases the player's entry and
    // would otherwise remove the new one. The old entry stays in sessions_ without a player until
    // its disconnect is reported.
    endSession(*old, true);
    transport_.disconnect(oldPeer);
  }
  s.playerId = playerId;
  s.name = name;
  byPlayer_[playerId] = s.peer;
  log("sign-in player " + idText(playerId) + " on peer " + std::to_string(s.peer));
  sendTo(s, SignInResult{request, Status::Ok, playerId, name});
}

// Turns a session back into a connection without a player; calling it again does nothing. The
// nonce, the buckets and the strikes belong to the connection and stay as they are.
void Server::endSession(Session& s, bool disconnected) {
  if (!s.playerId) return;
  // Runs while playerId is still set, since leaveCurrent() uses it to find the player in the queue
  // and the room's member list.
  leaveCurrent(s, disconnected ? Exit::Disconnected : Exit::Quiet);
  // Invitations to a player who went away stay in the inbox; its own pending rooms went with
  // leaveCurrent().
  byPlayer_.erase(s.playerId);
  s.playerId = 0;
  s.name.clear();
}

// ---- friends and profiles ------------------------------------------------------------------

void Server::doAddFriend(Session& s, const protocol::AddFriend& m) {
  // The friendship goes one way: only the caller's list gains an entry. Adding oneself or adding
  // to a full list is answered with BadRequest, an unknown name with NotFound.
  try {
    const auto a = store_.accountByName(m.name);
    if (!a) return sendTo(s, Result{m.request, Status::NotFound});
    if (a->id == s.playerId || store_.friendCount(s.playerId) >= kMaxFriends)
      return sendTo(s, Result{m.request, Status::BadRequest});
    store_.addFriend(s.playerId, a->id, false);
    log("player " + idText(s.playerId) + " added friend " + idText(a->id));
    sendTo(s, Result{m.request, Status::Ok});
  } catch (const StoreError& e) {
    log(std::string("store error on add friend: ") + e.what());
    sendTo(s, Result{m.request, Status::StorageError});
  }
}

void Server::doListFriends(Session& s, const protocol::ListFriends& m) {
  FriendList out;
  out.request = m.request;
  out.offset = m.offset;
  try {
    // The total counts the whole list, not this page, and is capped at 65535 to fit its 16 bits. A
    // friend counts as online while byPlayer_ holds its id.
    out.total = static_cast<uint16_t>(std::min(store_.friendCount(s.playerId), 0xFFFF));
    for (const auto& f : store_.friends(s.playerId, m.offset, kFriendPage))
      out.friends.push_back({{f.id, f.name}, byPlayer_.count(f.id) != 0, f.recentOpponent});
  } catch (const StoreError& e) {
    log(std::string("store error on friends: ") + e.what());
    // A failure halfway may leave a total or some rows behind, so the answer is built anew with
    // only the request and offset the client matches it by.
    out = FriendList{};
    out.request = m.request;
    out.offset = m.offset;
    out.status = Status::StorageError;
  }
  sendTo(s, out);
}

void Server::doLoadProfiles(Session& s, const protocol::LoadProfiles& m) {
  ProfileList out;
  out.request = m.request;
  try {
    // Ids without an account are left out, so the answer may be shorter than the request; each
    // profile carries its id for matching.
    for (uint64_t id : m.ids)
      if (const auto a = store_.account(id)) out.profiles.push_back({a->id, a->name});
  } catch (const StoreError& e) {
    log(std::string("store error on profiles: ") + e.what());
    out.profiles.clear();
    out.status = Status::StorageError;
  }
  sendTo(s, out);
}

// ---- rooms ---------------------------------------------------------------------------------

void Server::roomEvent(const Session& s, RoomEventKind kind) {
  // The event carries the ticket, the number of the request that brought the player into its
  // present queue or room, so the client can tell it from events of an earlier one. Fields not set
  // here keep their defaults.
  RoomEvent e;
  e.ticket = s.ticket;
  e.kind = kind;
  sendTo(s, e);
}

// Lists the members in the order they joined and leaves out any without a session, so each id
// returned can be looked up with sessionOf().
std::vector<Participant> Server::participants(const Room& room) {
  std::vector<Participant> out;
  for (uint64_t id : room.members)
    if (const Session* m = sessionOf(id)) out.push_back({id, m->name});
  return out;
}

// Takes the player out of the queue or the room, whichever it is in. `how` decides who hears what:
// only Left is confirmed to the player itself, Disconnected reaches the others as
// PeersDisconnected, and Left and Quiet both reach them as ParticipantLeft. The room may be erased
// here, so callers must look up any room again afterwards.
void Server::leaveCurrent(Session& s, Exit how) {
  if (s.queued) {
    queue_.erase(std::remove(queue_.begin(), queue_.end(), s.playerId), queue_.end());
    s.queued = false;
    if (how == Exit::Left) roomEvent(s, RoomEventKind::Left);
  }
  if (!s.room) return;
  const auto it = rooms_.find(s.room);
  s.room = 0;
  if (it == rooms_.end()) return;
  Room& room = it->second;
  // Removed before the others are told, so the loop below reaches only those who stay.
  room.members.erase(std::remove(room.members.begin(), room.members.end(), s.playerId), room.members.end());
  if (how == Exit::Left) roomEvent(s, RoomEventKind::Left);
  log("player " + idText(s.playerId) + " left room " + idText(room.id));
  for (uint64_t id : room.members) {
    Session* other = sessionOf(id);
    if (!other) continue;
    RoomEvent e;
    e.ticket = other->ticket;
    if (how == Exit::Disconnected) {
      e.kind = RoomEventKind::PeersDisconnected;
      e.peers = {s.playerId};
    } else {
      e.kind = RoomEventKind::ParticipantLeft;
      e.participants = {{s.playerId, s.name}};
    }
    sendTo(*other, e);
  }
  if (room.members.empty()) {
    // Loops over a copy, because removeInvitation() erases from this same list. With nobody left
    // in the room, its invitations lead nowhere.
    for (uint64_t inv : std::vector<uint64_t>(room.pendingInvitations)) removeInvitation(inv);
    // A connected room goes on with fewer players. One still waiting fails once members and open
    // invitations together cannot reach its minimum: with minOpponents 2 it needs three, so one
    // member and one invitation are too few.
    rooms_.erase(it);
  } else if (!room.connected && room.members.size() + room.pendingInvitations.size() < room.minOpponents + 1u) {
    failRoom(room);
  }
}

void Server::doQuickMatch(Session& s, const protocol::QuickMatch& m) {
  // A player is in one queue or room at most, so the earlier one is left first, without a Left
  // event for a request the client has already replaced.
  leaveCurrent(s, Exit::Quiet);
  s.ticket = m.request;
  s.queued = true;
  s.minOpponents = m.minOpponents;
  s.maxOpponents = m.maxOpponents;
  s.variant = m.variant;
  queue_.push_back(s.playerId);
  log("player " + idText(s.playerId) + " waits for a quick match (variant " + std::to_string(m.variant) + ", " +
      std::to_string(m.minOpponents) + " to " + std::to_string(m.maxOpponents) + " opponents)");
  RoomEvent e;
  e.ticket = s.ticket;
  e.kind = RoomEventKind::SetupProgress;
  e.percent = kWaitingProgress;
  // Sent before tryMatch(), so that the client sees the waiting progress ahead of a room that may
  // form at once.
  sendTo(s, e);
  tryMatch(s);
}

// Example: A waits for 2 to 3 opponents and B for exactly 1 when C arrives with 1 to 2. A opens, B
// does not fit, C joins and narrows the range to 2, but two players are one short. B opens next, C
// joins with the range at 1, and the two form a room while A goes on waiting.
void Server::tryMatch(const Session& newcomer) {
  // Each waiting player of the variant, oldest first, may open a group; later ones join while
  // every member's opponent range still holds the group (the ranges' overlap, lo to hi
  // opponents). The first group that reaches its lo forms a room; one that cannot leaves its
  // opener waiting without holding up anyone behind it. Only a group with the newcomer in it
  // can be new, so openers whose range misses the newcomer's are passed over.
  const uint32_t variant = newcomer.variant;
  std::vector<Session*> waiting;
  for (uint64_t id : queue_)
    if (Session* p = sessionOf(id); p && p->variant == variant) waiting.push_back(p);
  std::vector<Session*> group;
  size_t tried = 0;
  for (size_t open = 0; open < waiting.size() && tried < kMatchOpeners; ++open) {
    if (waiting[open]->minOpponents > newcomer.maxOpponents || waiting[open]->maxOpponents < newcomer.minOpponents)
      continue;
    // Only openers whose range meets the newcomer's count towards the limit; those passed over
    // cost little.
    ++tried;
    group = {waiting[open]};
    size_t lo = waiting[open]->minOpponents, hi = waiting[open]->maxOpponents;
    for (size_t i = open + 1; i < waiting.size() && group.size() < hi + 1; ++i) {
      // The group's range if this player joined. Each member would then face group.size()
      // opponents, so that number must not exceed qhi; an empty overlap also rules the player out.
      const size_t qlo = std::max<size_t>(lo, waiting[i]->minOpponents);
      const size_t qhi = std::min<size_t>(hi, waiting[i]->maxOpponents);
      if (qlo > qhi || group.size() > qhi) continue;
      group.push_back(waiting[i]);
      lo = qlo;
      hi = qhi;
    }
    // The test for two matters when lo is 0, which would otherwise let a player form a room alone.
    if (group.size() >= 2 && group.size() >= lo + 1) break;
    group.clear();
  }
  if (group.empty()) return;
  Room room;
  room.id = nextRoom_++;
  room.variant = variant;
  // The room is complete as it stands, so both bounds are set to its actual size and doAccept()
  // would find it full.
  room.minOpponents = static_cast<uint8_t>(group.size() - 1);
  room.maxOpponents = room.minOpponents;
  for (Session* p : group) {
    // Taking ids out of queue_ does not disturb the pointers in `group`, which lead into
    // sessions_.
    queue_.erase(std::remove(queue_.begin(), queue_.end(), p->playerId), queue_.end());
    p->queued = false;
    p->room = room.id;
    room.members.push_back(p->playerId);
  }
  // From here on rooms_ owns the room, and connectRoom() must work on that stored one, as the
  // local has been moved from.
  auto& stored = rooms_[room.id] = std::move(room);
  connectRoom(stored);
}

void Server::connectRoom(Room& room) {
  // Set first: from now on relay() accepts the members' messages, and leaveCurrent() no longer
  // fails the room for having too few players.
  room.connected = true;
  const auto all = participants(room);
  std::string names;
  for (const auto& p : all) names += (names.empty() ? "" : ", ") + idText(p.playerId);
  log("room " + idText(room.id) + " connected: players " + names);
  for (const auto& p : all) {
    // Never null here: participants() lists only members with a session, and nothing in this loop
    // ends one.
    Session* s = sessionOf(p.playerId);
    RoomEvent progress;
    progress.ticket = s->ticket;
    progress.kind = RoomEventKind::SetupProgress;
    progress.percent = kCompleteProgress;
    sendTo(*s, progress);
    RoomEvent e;
    e.ticket = s->ticket;
    e.kind = RoomEventKind::Connected;
    e.success = true;
    e.roomId = room.id;
    e.participants = all;
    sendTo(*s, e);
    // Everyone met in a room becomes a recent opponent of everyone else in it.
    for (const auto& q : all) {
      if (q.playerId == p.playerId) continue;
      // Each ordered pair is stored, so three players make six calls. A failure is only logged,
      // because the room is already running and does not depend on these entries.
      try {
        store_.addFriend(p.playerId, q.playerId, true);
      } catch (const StoreError& err) {
        log(std::string("store error on recent opponent: ") + err.what());
      }
    }
  }
}

// Tells each member that the room did not come about, with Connected and success false, and erases
// it. `room` is gone afterwards, so callers must not touch it again.
void Server::failRoom(Room& room) {
  log("room " + idText(room.id) + " failed: too few players accepted");
  for (uint64_t id : room.members) {
    Session* s = sessionOf(id);
    if (!s) continue;
    // Cleared so that no session points to an erased room; the player stays signed in and can
    // start another.
    s->room = 0;
    RoomEvent e;
    e.ticket = s->ticket;
    e.kind = RoomEventKind::Connected;
    e.success = false;
    e.roomId = room.id;
    sendTo(*s, e);
  }
  // A copy again, since removeInvitation() shrinks the list while this loop runs. The room must
  // still be in rooms_ at this point, as its id is read right after.
  for (uint64_t inv : std::vector<uint64_t>(room.pendingInvitations)) removeInvitation(inv);
  rooms_.erase(room.id);
}

// An invitation is held twice, in invitations_ and by id in its room's pending list, and both go
// together here. An unknown id is ignored. Whether the room can still reach its minimum is left to
// the callers.
void Server::removeInvitation(uint64_t id) {
  const auto it = invitations_.find(id);
  if (it == invitations_.end()) return;
  if (auto room = rooms_.find(it->second.room); room != rooms_.end()) {
    auto& p = room->second.pendingInvitations;
    p.erase(std::remove(p.begin(), p.end(), id), p.end());
  }
  invitations_.erase(it);
}

void Server::doCreateRoom(Session& s, const protocol::CreateRoom& m) {
  leaveCurrent(s, Exit::Quiet);
  s.ticket = m.request;
  // The player itself and repeated ids are left out, so each invitee gets one invitation and the
  // pending count is one per player.
  std::vector<uint64_t> invitees;
  for (uint64_t id : m.invitees)
    if (id != s.playerId && std::find(invitees.begin(), invitees.end(), id) == invitees.end()) invitees.push_back(id);
  bool known = !invitees.empty();
  try {
    // Stops reading the store at the first unknown id. One unknown invitee refuses the whole room,
    // as does an empty list or a store error, and no room has been made by then.
    for (uint64_t id : invitees) known = known && store_.account(id).has_value();
  } catch (const StoreError&) {
    known = false;
  }
  if (!known) {
    RoomEvent e;
    e.ticket = s.ticket;
    e.kind = RoomEventKind::Connected;
    e.success = false;
    sendTo(s, e);
    return;
  }
  Room room;
  room.id = nextRoom_++;
  room.variant = m.variant;
  room.minOpponents = m.minOpponents;
  room.maxOpponents = m.maxOpponents;
  // The creator is the first member and counts towards the size: with minOpponents 1, one
  // acceptance connects the room.
  room.members = {s.playerId};
  s.room = room.id;
  for (uint64_t id : invitees) {
    PendingInvitation inv;
    inv.invitation = {nextInvitation_++, {s.playerId, s.name}, m.variant};
    inv.room = room.id;
    inv.invitee = id;
    room.pendingInvitations.push_back(inv.invitation.invitationId);
    log("player " + idText(s.playerId) + " invites player " + idText(id) + " to room " + idText(room.id));
    // An invitee who is online hears of it at once; one who is not finds it later through
    // ListInvitations, as the invitation is kept either way.
    if (Session* invitee = sessionOf(id)) sendTo(*invitee, InvitationEvent{inv.invitation, false});
    invitations_[inv.invitation.invitationId] = inv;
  }
  rooms_[room.id] = std::move(room);
  RoomEvent e;
  e.ticket = s.ticket;
  e.kind = RoomEventKind::SetupProgress;
  e.percent = kWaitingProgress;
  sendTo(s, e);
}

void Server::doListInvitations(Session& s, const protocol::ListInvitations& m) {
  InvitationList out;
  out.request = m.request;
  // Goes through the invitations of all players and picks the caller's; at most 255 are listed,
  // the rest show up once some are answered.
  for (const auto& [id, inv] : invitations_)
    if (inv.invitee == s.playerId && out.invitations.size() < 255) out.invitations.push_back(inv.invitation);
  sendTo(s, out);
}

void Server::doAccept(Session& s, const protocol::AcceptInvitation& m) {
  const auto it = invitations_.find(m.invitationId);
  // Another player's invitation is treated like one that does not exist. The event carries the
  // request's own number and s.ticket is left alone, so a queue or room the player is already in
  // goes on undisturbed.
  if (it == invitations_.end() || it->second.invitee != s.playerId) {
    RoomEvent e;
    e.ticket = m.request;
    e.kind = RoomEventKind::Connected;
    e.success = false;
    sendTo(s, e);
    return;
  }
  // Copied out first, since removeInvitation() erases the entry `it` points to.
  const uint64_t roomId = it->second.room;
  removeInvitation(m.invitationId);
  leaveCurrent(s, Exit::Quiet);
  s.ticket = m.request;
  // Looked up only after leaveCurrent(), which may have erased rooms. With maxOpponents 3 a room
  // is full at four members; the invitation is used up even when the player comes too late.
  const auto r = rooms_.find(roomId);
  if (r == rooms_.end() || r->second.members.size() >= r->second.maxOpponents + 1u) {
    roomEvent(s, RoomEventKind::Connected);  // success false
    return;
  }
  Room& room = r->second;
  room.members.push_back(s.playerId);
  s.room = room.id;
  log("player " + idText(s.playerId) + " accepted an invitation to room " + idText(room.id));
  // With minOpponents 1 and maxOpponents 3, the first acceptance connects the room at two players
  // and the next two come through this branch. The newcomer is already in members, so its
  // participant list includes itself.
  if (room.connected) {
    // A late joiner: it gets the room, the others hear of a new peer.
    RoomEvent e;
    e.ticket = s.ticket;
    e.kind = RoomEventKind::Connected;
    e.success = true;
    e.roomId = room.id;
    e.participants = participants(room);
    sendTo(s, e);
    for (uint64_t id : room.members) {
      if (id == s.playerId) continue;
      if (Session* other = sessionOf(id)) {
        RoomEvent p;
        p.ticket = other->ticket;
        p.kind = RoomEventKind::PeersConnected;
        p.peers = {s.playerId};
        sendTo(*other, p);
      }
    }
  } else if (room.members.size() >= room.minOpponents + 1u) {
    // connectRoom() tells all members, the newcomer included. Invitations still open stay valid
    // for joining later.
    connectRoom(room);
  } else {
    RoomEvent e;
    e.ticket = s.ticket;
    e.kind = RoomEventKind::SetupProgress;
    e.percent = kWaitingProgress;
    sendTo(s, e);
  }
}

void Server::doDecline(Session& s, const protocol::DeclineInvitation& m) {
  const auto it = invitations_.find(m.invitationId);
  if (it == invitations_.end() || it->second.invitee != s.playerId)
    return sendTo(s, Result{m.request, Status::NotFound});
  // Kept because the invitation is gone before the room is looked up again.
  const uint64_t roomId = it->second.room;
  removeInvitation(m.invitationId);
  log("player " + idText(s.playerId) + " declined an invitation to room " + idText(roomId));
  sendTo(s, Result{m.request, Status::Ok});
  // The player who declined has its answer before the room's members hear that it failed. With
  // minOpponents 2 and two invitees, one refusal leaves one member and one invitation for three
  // places, so the room fails.
  if (auto r = rooms_.find(roomId); r != rooms_.end()) {
    Room& room = r->second;
    if (!room.connected && room.members.size() + room.pendingInvitations.size() < room.minOpponents + 1u)
      failRoom(room);
  }
}

// ---- leaderboards --------------------------------------------------------------------------

void Server::doSubmitScore(Session& s, const protocol::SubmitScore& m) {
  if (!boardKnown(m.board)) return sendTo(s, Result{m.request, Status::NotFound});
  // A board with a range of its own uses that one, all others the general one. Both ends are
  // allowed values.
  const auto r = settings_.boardRanges.find(m.board);
  const auto& range = r == settings_.boardRanges.end() ? settings_.scoreRange : r->second;
  if (m.value < range.floor || m.value > range.ceiling) {
    log("score " + std::to_string(m.value) + " on " + m.board + " by player " + idText(s.playerId) +
        " refused: outside " + std::to_string(range.floor) + " to " + std::to_string(range.ceiling) + " ms");
    return sendTo(s, Result{m.request, Status::BadRequest});
  }
  const int64_t now = settings_.clock();
  // The starts of day and week come from the same `now` that is stored with the score, so they
  // agree even at midnight. The order is day, week, all time, and 0 for the last takes in every
  // score.
  const std::array<int64_t, 3> starts = {spanStart(TimeSpan::Daily, now), spanStart(TimeSpan::Weekly, now), 0};
  try {
    store_.submitScore(m.board, s.playerId, m.value, now, starts);
  } catch (const StoreError& e) {
    log(std::string("store error on score: ") + e.what());
    return sendTo(s, Result{m.request, Status::StorageError});
  }
  log("score " + std::to_string(m.value) + " on " + m.board + " by player " + idText(s.playerId));
  // Sent only after the store call has returned, so Ok means the store took the score.
  sendTo(s, Result{m.request, Status::Ok});
}

void Server::doLoadScores(Session& s, const protocol::LoadScores& m) {
  ScoreList out;
  out.request = m.request;
  if (!boardKnown(m.board)) {
    out.status = Status::NotFound;
    return sendTo(s, out);
  }
  try {
    // Uses the same clock and spanStart() as doSubmitScore(), so a span begins at the same moment
    // for reading as for writing.
    const int64_t start = spanStart(m.span, settings_.clock());
    const auto rows = store_.top(m.board, m.span, start, m.rows,
                                 m.collection == Collection::Social ? std::optional(s.playerId) : std::nullopt);
    // The rank is the position in the store's order, counted from 1, so equal values still get
    // different ranks. If top() throws, no row has been added and the error goes out with an empty
    // list.
    uint32_t rank = 1;
    for (const auto& r : rows) out.rows.push_back({r.playerId, rank++, r.value});
  } catch (const StoreError& e) {
    log(std::string("store error on loading scores: ") + e.what());
    out.status = Status::StorageError;
  }
  sendTo(s, out);
}

}  // namespace services
