/*
 * Turns game-services calls into numbered request packets on a ServicesLink and matches what comes
 * back to the callbacks waiting for it. Answers find their handler in pending_ by request number,
 * while room events find a listener in listeners_ by ticket, a number from the same counter.
 * pump() drains the link's events and so drives sign-in, answers and room changes on its caller's
 * thread. Work that needs a session waits in afterSignIn_ until finishAuthentication tells the
 * waiters the outcome and then runs or drops the queue. Scores that could not be delivered are
 * kept through keepScore and sent after a later sign-in.
 */
#include "platform/services/services_client.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "protocol/messages.h"
#include "platform/log/log.h"

namespace platform {

namespace pr = protocol;

namespace {

// Ids are 64-bit numbers on the wire and decimal text in the plug-in's interface; idText and
// idValue convert between the two.
std::string idText(uint64_t id) { return std::to_string(id); }
// Text that is not a plain decimal number gives 0. The digit check matters because stoull alone
// would accept leading spaces or a minus sign. Twenty digits is the length of the largest 64-bit
// value, 18446744073709551615; a larger number of the same length, such as 99999999999999999999,
// passes the check, makes stoull throw and so also ends as 0.
uint64_t idValue(const std::string& s) {
  if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos) return 0;
  try {
    return std::stoull(s);
  } catch (...) {
    return 0;
  }
}
Participant toParticipant(const pr::Participant& p) { return {idText(p.playerId), p.name}; }
// AllTime leaves the switch and shares the final return, which also covers a value outside the
// enumeration.
pr::TimeSpan toSpan(LeaderboardTimeSpan s) {
  switch (s) {
    case LeaderboardTimeSpan::Daily:
      return pr::TimeSpan::Daily;
    case LeaderboardTimeSpan::Weekly:
      return pr::TimeSpan::Weekly;
    case LeaderboardTimeSpan::AllTime:
      break;
  }
  return pr::TimeSpan::AllTime;
}
// The limit is applied before the narrowing: 300 cast straight to uint8_t would become 44, a
// plausible but wrong count.
uint8_t clampCount(uint32_t n) { return static_cast<uint8_t>(std::min<uint32_t>(n, pr::kMaxOpponents)); }

}  // namespace

// The body reads settings_, not the parameter, which has been moved from by then. The account path
// depends on host and port as well as the directory, and the kept scores' path is derived from it,
// so both belong to one server. Nothing connects here; the first Authenticate does that. The link
// must not be null, since it is used without a check.
ServicesClient::ServicesClient(ServicesClientSettings settings, std::unique_ptr<ServicesLink> link)
    : settings_(std::move(settings)), link_(std::move(link)) {
  accountFile_ = accountPath(settings_.dataDir, settings_.host, settings_.port);
  keptScores_ = keptScoresPath(accountFile_);
}

ServicesClient::~ServicesClient() = default;

// Everything but room messages leaves through here, on the reliable channel, because a lost
// request would leave its callback waiting.
void ServicesClient::sendControl(const std::vector<uint8_t>& bytes) { link_->send(pr::kReliableChannel, bytes); }

// Keeps the latest notice for notice(), logs it and shows it if that disturbs no other screen. The
// text goes through "%s" because it can hold paths and names, whose percent signs must not be read
// as format directives.
void ServicesClient::tell(const std::string& what) {
  notice_ = what;
  platform::log::warning("services", "%s", what.c_str());
  // The player sees it too, unless one of the services' screens is open (then the log has it).
  if (overlay_.kind == ServicesOverlay::Kind::None || overlay_.kind == ServicesOverlay::Kind::Notice) {
    // Starting from an empty overlay drops the lines, field and text of an earlier notice.
    overlay_ = {};
    overlay_.kind = ServicesOverlay::Kind::Notice;
    overlay_.title = "Game services";
    overlay_.message = what;
  }
}

// ---- sign-in -------------------------------------------------------------------------------

void ServicesClient::Authenticate(std::function<void(bool)> done) {
  // A player who signed out stays out through the sign-in the main menu makes on its own; the
  // next one (the player's own request: a match, the inbox) signs in again.
  if (signedOutByPlayer_) {
    // The flag is used up by this one refusal, which is why the call after it goes through.
    signedOutByPlayer_ = false;
    if (done) done(false);
    return;
  }
  if (signedIn_) {
    if (done) done(true);
    return;
  }
  // The callback joins the list before anything is started, so callers that arrive during one
  // sign-in share its outcome. A request number already set means an attempt is out, and
  // connecting_ means one will follow when the link opens; neither case starts another.
  if (done) authWaiters_.push_back(std::move(done));
  if (connected_) {
    if (!signInRequest_) signInNow();
  } else if (!connecting_) {
    connecting_ = true;
    link_->connect();
  }
}

// Sends one sign-in or registration attempt, depending on whether a stored account with a player
// id is found. It is also the retry path: handlePacket calls it again after a refused name or a
// missing key, and registerTries_ and moving_ then change what is sent.
void ServicesClient::signInNow() {
  // Every sign-in signs the connection's latest challenge; the server sends one as the
  // connection opens and after each sign-in answer.
  if (!haveNonce_) {
    // The Challenge branch of handlePacket sees this flag and calls back here once a nonce is in.
    // On a new connection, Connected is handled before the challenge, so this is the usual way
    // through.
    signInWanted_ = true;
    return;
  }
  signInWanted_ = false;
  // A nonce is spent by one signature. Clearing the flag makes a retry wait for the next challenge
  // instead of signing the old one again.
  haveNonce_ = false;
  std::string notice;
  auto a = loadAccount(accountFile_, notice);
  if (!notice.empty()) tell(notice);
  // A player id of 0 counts as no account, and the code goes on to register.
  if (a && a->playerId) {
    account_ = *a;
    registering_ = false;
    signInRequest_ = nextRequest();
    // The move variant carries the secret and its public key; the ordinary sign-in sends a
    // signature and never the secret itself.
    if (moving_)
      sendControl(pr::encode(pr::MoveSignIn{signInRequest_, account_.playerId, account_.secret,
                                            devicePublicKey(account_.secret),
                                            signSignIn(account_.secret, nonce_, account_.playerId)}));
    else
      sendControl(pr::encode(
          pr::SignIn{signInRequest_, account_.playerId, signSignIn(account_.secret, nonce_, account_.playerId)}));
    return;
  }
  // A secret is made for the first try only. The second try, under a server-made name, reuses the
  // one in account_, which is not written to disk until the server accepts the registration.
  if (registerTries_ == 0 && !newDeviceSecret(account_.secret)) {
    tell("no random source for the device secret");
    finishAuthentication(false);
    return;
  }
  registering_ = true;
  // The chosen name first; when it is taken, a name the server makes (it never runs out).
  pendingName_ = registerTries_ == 0 ? settings_.displayName : std::string();
  ++registerTries_;
  signInRequest_ = nextRequest();
  // The signature covers player id 0, as the server has not yet given this device one.
  sendControl(pr::encode(pr::Register{signInRequest_, pendingName_, devicePublicKey(account_.secret),
                                      signSignIn(account_.secret, nonce_, 0)}));
}

// The single end of a sign-in, good or bad. It resets the per-attempt state before running any
// callback, so a callback that calls Authenticate or reports a score already sees the final
// signedIn_ and no attempt under way.
void ServicesClient::finishAuthentication(bool ok) {
  signInRequest_ = 0;
  moving_ = false;
  registerTries_ = 0;
  signedIn_ = ok;
  if (debug_) platform::log::info("services", "sign-in %s", ok ? "succeeded" : "failed");
  // Both lists are moved out first, because the callbacks may add to authWaiters_ or afterSignIn_
  // while these loops run; such additions belong to the next attempt.
  auto waiters = std::move(authWaiters_);
  authWaiters_.clear();
  auto queued = std::move(afterSignIn_);
  afterSignIn_.clear();
  for (auto& w : waiters) w(ok);
  // On failure the queued work is dropped without being run. Whoever queued it learns of the
  // failure through a waiter, which is why whenSignedIn and ReportScore register both.
  if (!ok) return;
  for (auto& q : queued) q();
  // Reports an earlier session could not deliver go out once now; what fails again is kept
  // again for the next sign-in.
  if (active_)
    for (const auto& [board, value] : takeKeptScores(keptScores_)) submitScore(value, board, nullptr);
}

// The flag is set even when no session was open, so the next Authenticate is refused either way.
// The link itself stays connected, and a later sign-in can use the same connection.
void ServicesClient::SignOut() {
  if (signedIn_) sendControl(pr::encode(pr::SignOut{}));
  signedOutByPlayer_ = true;
  signedIn_ = false;
  self_.reset();
  participants_.clear();
  currentTicket_ = 0;
}

// Stored here and read when an InvitationEvent arrives, so a delegate set later applies to the
// invitations after it.
void ServicesClient::InitializeInstance(const PlayGamesClientConfiguration& configuration) { config_ = configuration; }

// Filled when a sign-in succeeds and emptied by SignOut; a lost connection leaves the last
// identity in place.
std::optional<Participant> ServicesClient::GetSelf() const { return self_; }

// Looks among the current room's participants, so the result is empty outside a room and for a
// player who has left it.
std::optional<Participant> ServicesClient::GetParticipant(const std::string& participantId) const {
  for (const auto& p : participants_)
    if (p.ParticipantId == participantId) return p;
  return std::nullopt;
}

// ---- rooms ---------------------------------------------------------------------------------

void ServicesClient::beginRoom(uint32_t ticket, Listener listener) {
  // The new ticket becomes current at once, so events still arriving for an earlier room reach
  // that room's own listener but no longer change participants_. Call this before sending the
  // request, so that the first event finds its listener.
  currentTicket_ = ticket;
  participants_.clear();
  listeners_[ticket] = std::move(listener);
}

void ServicesClient::CreateQuickGame(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                                     Listener listener) {
  // The ticket is drawn inside the lambda, when the request is really sent. While the sign-in is
  // pending no room is begun and currentTicket_ keeps its old value.
  auto go = [this, minOpponents, maxOpponents, variant, listener] {
    const uint32_t ticket = nextRequest();
    beginRoom(ticket, listener);
    sendControl(pr::encode(pr::QuickMatch{ticket, clampCount(minOpponents), clampCount(maxOpponents), variant}));
  };
  whenSignedIn(listener, go);
}

// The work is queued before Authenticate is called, because Authenticate may start the attempt
// whose end runs the queue. The waiter handles failure alone; on success the queue does the rest.
void ServicesClient::whenSignedIn(const Listener& listener, std::function<void()> go) {
  if (signedIn_) return go();
  // Not signed in: sign in first, then go on; a failed sign-in fails the room.
  afterSignIn_.push_back(std::move(go));
  Authenticate([listener](bool ok) {
    if (!ok && listener) listener->OnRoomConnected(false);
  });
}

void ServicesClient::CreateWithInvitationScreen(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                                                Listener listener) {
  // The deferred call comes back to this same method with signedIn_ set, so the second pass goes
  // past this branch.
  if (!signedIn_)
    return whenSignedIn(listener, [this, minOpponents, maxOpponents, variant, listener] {
      CreateWithInvitationScreen(minOpponents, maxOpponents, variant, listener);
    });
  const uint32_t request = nextRequest();
  // Runs when the friend list arrives and opens the picker. The room is not requested until
  // chooseInOverlay passes the picks to overlayChoice_.
  pending_[request] = [this, minOpponents, maxOpponents, variant, listener](std::span<const uint8_t> bytes) {
    const auto list = pr::decode<pr::FriendList>(bytes);
    if (!list || list->status != pr::Status::Ok) {
      // The server could not read the list: the room fails, as any refused request does,
      // rather than offering an empty list as if the player had no friends.
      if (listener) listener->OnRoomConnected(false);
      return;
    }
    // ids and the overlay's lines are filled side by side, so a picked entry number is also the
    // index of that friend's id.
    std::vector<uint64_t> ids;
    overlay_ = {};
    overlay_.kind = ServicesOverlay::Kind::InviteFriends;
    overlay_.title = "Invite friends";
    // At least one pick is allowed even if the caller asked for a maximum of 0.
    overlay_.maxPicks = std::max<uint32_t>(1, maxOpponents);
    for (const auto& f : list->friends) {
      ids.push_back(f.player.playerId);
      overlay_.lines.push_back(f.player.name + (f.online ? "  (online)" : "") +
                               (f.recentOpponent ? "  (recent opponent)" : ""));
    }
    overlayChoice_ = [this, ids, minOpponents, maxOpponents, variant, listener](const std::vector<size_t>& picked) {
      pr::CreateRoom room;
      // The minimum is raised to 1, then the maximum to no less than the minimum. A request for 2
      // to 1 opponents becomes 2 to 2, provided the protocol's limit allows it.
      room.minOpponents = clampCount(std::max<uint32_t>(1, minOpponents));
      room.maxOpponents = clampCount(std::max<uint32_t>(room.minOpponents, maxOpponents));
      room.variant = variant;
      // Entry numbers past the list are skipped, and picks beyond the room's maximum are dropped
      // in the order they were given.
      for (size_t i : picked)
        if (i < ids.size() && room.invitees.size() < room.maxOpponents) room.invitees.push_back(ids[i]);
      if (room.invitees.empty()) {
        if (listener) listener->OnRoomConnected(false);
        return;
      }
      // The room is full when everyone picked has come.
      room.minOpponents = std::min<uint8_t>(room.maxOpponents, static_cast<uint8_t>(room.invitees.size()));
      // One number serves as the request and as the room's ticket, which is how the later room
      // events find this listener.
      room.request = nextRequest();
      beginRoom(room.request, listener);
      sendControl(pr::encode(room));
    };
    overlayCancel_ = [listener] {
      if (listener) listener->OnRoomConnected(false);
    };
  };
  sendControl(pr::encode(pr::ListFriends{request}));
}

// Fetches the invitations and shows them as an overlay; the first pick is handed to
// AcceptInvitation, which begins the room. Further picks are ignored, as one player can join one
// room here.
void ServicesClient::AcceptFromInbox(Listener listener) {
  if (!signedIn_) return whenSignedIn(listener, [this, listener] { AcceptFromInbox(listener); });
  const uint32_t request = nextRequest();
  pending_[request] = [this, listener](std::span<const uint8_t> bytes) {
    const auto list = pr::decode<pr::InvitationList>(bytes);
    // The ids are kept as text in the order of the lines, because the pick comes back as an index
    // and AcceptInvitation takes text.
    std::vector<std::string> ids;
    overlay_ = {};
    overlay_.kind = ServicesOverlay::Kind::Inbox;
    overlay_.title = "Invitations";
    if (list)
      for (const auto& i : list->invitations) {
        ids.push_back(idText(i.invitationId));
        overlay_.lines.push_back(i.inviter.name);
      }
    overlayChoice_ = [this, ids, listener](const std::vector<size_t>& picked) {
      if (picked.empty() || picked[0] >= ids.size()) {
        if (listener) listener->OnRoomConnected(false);
        return;
      }
      AcceptInvitation(ids[picked[0]], listener);
    };
    overlayCancel_ = [listener] {
      if (listener) listener->OnRoomConnected(false);
    };
  };
  sendControl(pr::encode(pr::ListInvitations{request}));
}

// Unlike the room calls above, this one does not start a sign-in: without a session the listener
// is told of the failure at once. The outcome of a sent request arrives later as a room event for
// the ticket.
void ServicesClient::AcceptInvitation(const std::string& invitationId, Listener listener) {
  if (!signedIn_) {
    if (listener) listener->OnRoomConnected(false);
    return;
  }
  const uint32_t ticket = nextRequest();
  beginRoom(ticket, listener);
  sendControl(pr::encode(pr::AcceptInvitation{ticket, idValue(invitationId)}));
}

void ServicesClient::DeclineInvitation(const std::string& invitationId) {
  if (!signedIn_) return;
  // The request number is drawn but no handler is stored, so an answer to it is ignored.
  sendControl(pr::encode(pr::DeclineInvitation{nextRequest(), idValue(invitationId)}));
}

// Only asks. The ticket, listener and participants stay until the server's Left event, or a
// disconnect, clears them and calls OnLeftRoom.
void ServicesClient::LeaveRoom() {
  if (!signedIn_ || !currentTicket_) return;
  sendControl(pr::encode(pr::LeaveRoom{}));
}

// The packet is one type byte followed by the caller's data unchanged. With no participants there
// is nobody to send to, so nothing goes out.
void ServicesClient::SendMessageToAll(bool reliable, std::span<const uint8_t> data) {
  if (!signedIn_ || participants_.empty()) return;
  std::vector<uint8_t> bytes;
  bytes.reserve(1 + data.size());
  bytes.push_back(static_cast<uint8_t>(pr::MsgType::RoomMessage));
  bytes.insert(bytes.end(), data.begin(), data.end());
  link_->send(reliable ? pr::kReliableChannel : pr::kUnreliableChannel, std::move(bytes));
}

void ServicesClient::chooseInOverlay(const std::vector<size_t>& entries) {
  // The handler is taken out and the overlay cleared before it runs, so it may open a screen or
  // install handlers of its own without having them wiped afterwards. On screens that have no
  // handler, such as the leaderboards, a choice just closes the screen.
  auto choice = std::move(overlayChoice_);
  overlay_ = {};
  overlayChoice_ = nullptr;
  overlayCancel_ = nullptr;
  if (choice) choice(entries);
}

void ServicesClient::cancelOverlay() {
  // Same order as in chooseInOverlay. The cancel handler is what tells a waiting room listener
  // that no room will come.
  auto cancel = std::move(overlayCancel_);
  overlay_ = {};
  overlayChoice_ = nullptr;
  overlayCancel_ = nullptr;
  if (cancel) cancel();
}

// ---- leaderboards and profiles -------------------------------------------------------------

void ServicesClient::LoadScores(const std::string& leaderboardId, LeaderboardStart, int rowCount,
                                LeaderboardCollection collection, LeaderboardTimeSpan timeSpan,
                                std::function<void(const LeaderboardScoreData&)> done) {
  if (!signedIn_) {
    if (done) done(LeaderboardScoreData{leaderboardId, false, {}});
    return;
  }
  const uint32_t request = nextRequest();
  // Valid stays false for an answer that does not decode or has a status other than Ok, which lets
  // the caller tell a failed load from an empty board.
  pending_[request] = [leaderboardId, done](std::span<const uint8_t> bytes) {
    LeaderboardScoreData data;
    data.Id = leaderboardId;
    if (const auto list = pr::decode<pr::ScoreList>(bytes); list && list->status == pr::Status::Ok) {
      data.Valid = true;
      for (const auto& r : list->rows)
        data.Scores.push_back({idText(r.playerId), static_cast<int>(r.rank), std::to_string(r.value), r.value});
    }
    if (done) done(data);
  };
  // Clamped as an int before narrowing, so 0 or a negative count asks for one row instead of
  // wrapping to a large one.
  const uint8_t rows = static_cast<uint8_t>(std::clamp(rowCount, 1, static_cast<int>(pr::kMaxScoreRows)));
  sendControl(pr::encode(
      pr::LoadScores{request, leaderboardId, rows,
                     collection == LeaderboardCollection::Social ? pr::Collection::Social : pr::Collection::Public,
                     toSpan(timeSpan)}));
}

// Ids past the protocol's limit are left out, so the answer can hold fewer profiles than were
// asked for. Callers should match profiles by id, not by position. An answer that does not decode
// gives an empty list.
void ServicesClient::LoadUsers(const std::vector<std::string>& userIds,
                               std::function<void(const std::vector<UserProfile>&)> done) {
  if (!signedIn_ || !active_) {
    if (done) done({});
    return;
  }
  pr::LoadProfiles m;
  m.request = nextRequest();
  for (const auto& id : userIds)
    if (m.ids.size() < pr::kMaxProfileIds) m.ids.push_back(idValue(id));
  pending_[m.request] = [done](std::span<const uint8_t> bytes) {
    std::vector<UserProfile> out;
    if (const auto list = pr::decode<pr::ProfileList>(bytes))
      for (const auto& p : list->profiles) out.push_back({idText(p.playerId), p.name});
    if (done) done(out);
  };
  sendControl(pr::encode(m));
}

void ServicesClient::ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) {
  if (!signedIn_ && active_ && score >= 0 && (signInRequest_ || connecting_)) {
    // The sign-in is under way (a run finished in the first seconds of the game): the time
    // goes out once signed in instead of being lost; a failed sign-in fails it.
    ++scoresAwaitingSignIn_;
    // Two callbacks are registered and one acts. On success the waiter returns at once and this
    // queued call reports again, now signed in; on failure the queue is dropped and the waiter
    // keeps the score. Either way done is called once for the report.
    afterSignIn_.push_back([this, score, leaderboardId, done] {
      --scoresAwaitingSignIn_;
      ReportScore(score, leaderboardId, done);
    });
    authWaiters_.push_back([this, score, leaderboardId, done](bool ok) {
      if (ok) return;
      // Set to 0 rather than counted down: a failed sign-in drops the whole queue, so no queued
      // report is left to lower the count, and settle() must stop waiting.
      scoresAwaitingSignIn_ = 0;
      keepScore(keptScores_, leaderboardId, score);  // for the next sign-in
      if (done) done(false);
    });
    return;
  }
  // A negative score, or one reported before Activate, is refused without being kept.
  if (!signedIn_ || !active_ || score < 0) {
    // No session to take it: kept for the next sign-in.
    if (active_ && score >= 0) keepScore(keptScores_, leaderboardId, score);
    if (done) done(false);
    return;
  }
  submitScore(score, leaderboardId, std::move(done));
}

// Records the score in scoresInFlight_ under the same number as its handler in pending_. The two
// entries are added and removed together; the handler relies on that when it uses the lookup
// without a check, and the Disconnected branch of pump() removes both.
void ServicesClient::submitScore(int64_t score, const std::string& board, std::function<void(bool)> done) {
  const uint32_t request = nextRequest();
  scoresInFlight_[request] = {board, score};
  pending_[request] = [this, request, done](std::span<const uint8_t> bytes) {
    const auto it = scoresInFlight_.find(request);
    const auto sent = it->second;
    // Erased as soon as an answer is in, whatever it says, so a later disconnect does not keep the
    // same score a second time.
    scoresInFlight_.erase(it);
    const auto r = pr::decode<pr::Result>(bytes);
    // A store that could not write it may take it later; a refusal (no such board, a time no
    // run can have) would be refused again.
    if (r && r->status == pr::Status::StorageError) keepScore(keptScores_, sent.first, sent.second);
    if (done) done(r && r->status == pr::Status::Ok);
  };
  sendControl(pr::encode(pr::SubmitScore{request, board, score}));
}

// Pumps by hand every 5 ms, since no frames run the input step meanwhile. It ends early once the
// queued reports have been sent or the sign-in has failed, and at once if no report was waiting.
// It does not wait for the server to acknowledge the scores.
void ServicesClient::settle(double maxSeconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  while (scoresAwaitingSignIn_ > 0 && (signInRequest_ || connecting_) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pump();
  }
}

void ServicesClient::ShowLeaderboardUI() {
  if (!active_) return;
  overlay_ = {};
  overlay_.kind = ServicesOverlay::Kind::Leaderboards;
  overlay_.title = "Leaderboards";
  overlayChoice_ = nullptr;
  overlayCancel_ = nullptr;
  // One line per board: its title and the week's best time and rider, filled in as answers
  // arrive.
  for (size_t i = 0; i < settings_.boards.size(); ++i) {
    // A board without a title of its own shows its id.
    const std::string title = i < settings_.boardTitles.size() ? settings_.boardTitles[i] : settings_.boards[i];
    // The line is added before the request because LoadScores can call back on the spot when not
    // signed in; entry i must exist by then. A board with no score keeps the dash.
    overlay_.lines.push_back(title + "   -");
    LoadScores(settings_.boards[i], LeaderboardStart::TopScores, 1, LeaderboardCollection::Public,
               LeaderboardTimeSpan::Weekly, [this, i, title](const LeaderboardScoreData& d) {
                 // The answer can come after the screen was closed or replaced, so kind and index
                 // are checked again before the line is touched, both here and in the inner
                 // callback.
                 if (overlay_.kind != ServicesOverlay::Kind::Leaderboards || i >= overlay_.lines.size()) return;
                 if (!d.Valid || d.Scores.empty()) return;
                 // Copied because the inner callback outlives this answer's data. The time is
                 // shown first and the name added when the profile arrives, so a failed profile
                 // request still leaves the time.
                 const Score best = d.Scores[0];
                 overlay_.lines[i] = title + "   " + formatTime(best.value);
                 LoadUsers({best.userID}, [this, i, title, best](const std::vector<UserProfile>& users) {
                   if (overlay_.kind != ServicesOverlay::Kind::Leaderboards || i >= overlay_.lines.size()) return;
                   for (const auto& u : users)
                     if (u.id == best.userID)
                       overlay_.lines[i] = title + "   " + formatTime(best.value) + "   " + u.userName;
                 });
               });
  }
}

std::string ServicesClient::formatTime(int64_t ms) {
  // Minutes are not folded into hours. For 83456 ms: 83456 / 60000 is 1, 83 seconds modulo 60 is
  // 23 and the remainder is 456, giving 1:23.456; 3600000 ms gives 60:00.000.
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return text;
}

void ServicesClient::AddFriend(const std::string& name, std::function<void(FriendResult)> done) {
  if (!signedIn_) {
    if (done) done(FriendResult::NotSignedIn);
    return;
  }
  const uint32_t request = nextRequest();
  pending_[request] = [done](std::span<const uint8_t> bytes) {
    const auto r = pr::decode<pr::Result>(bytes);
    // Failed is the starting value, so an answer that does not decode, or a status not named
    // below, ends as Failed.
    FriendResult out = FriendResult::Failed;
    if (r && r->status == pr::Status::Ok) out = FriendResult::Added;
    if (r && r->status == pr::Status::NotFound) out = FriendResult::Unknown;
    if (r && r->status == pr::Status::BadRequest) out = FriendResult::Self;
    if (done) done(out);
  };
  sendControl(pr::encode(pr::AddFriend{request, name}));
}

std::string ServicesClient::friendMessage(FriendResult r, const std::string& name) {
  switch (r) {
    case FriendResult::Added:
      return name + " is a friend now: \"Invite a Friend\" lists them";
    case FriendResult::Unknown:
      return "No player is called \"" + name + "\"";
    case FriendResult::Self:
      return "That is your own name";
    case FriendResult::NotSignedIn:
      return "Not signed in to the game services";
    case FriendResult::Failed:
      // Failed shares the return after the switch, which also covers a value outside the
      // enumeration.
      break;
  }
  return "The server could not add " + name + "; try again";
}

void ServicesClient::ShowAddFriendUI() {
  if (!active_) return;
  overlay_ = {};
  overlay_.kind = ServicesOverlay::Kind::AddFriend;
  overlay_.title = "Add a Friend";
  overlay_.message = "Type a friend's display name";
  // This screen works through submitOverlay, so handlers left by an earlier screen are removed;
  // otherwise a choice or a dismissal here would run them.
  overlayChoice_ = nullptr;
  overlayCancel_ = nullptr;
}

void ServicesClient::typeInOverlay(char c) {
  // The characters a display name may have (letters, digits, _ - . and single spaces), 16 at most.
  const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-' || c == '.' || c == ' ';
  std::string& f = overlay_.field;
  if (overlay_.kind != ServicesOverlay::Kind::AddFriend || !allowed || f.size() >= 16) return;
  // Refuses a leading space and a second space in a row. One trailing space can remain, since a
  // letter may follow it; submitOverlay trims it.
  if (c == ' ' && (f.empty() || f.back() == ' ')) return;
  f += c;
}

void ServicesClient::eraseInOverlay() {
  if (overlay_.kind == ServicesOverlay::Kind::AddFriend && !overlay_.field.empty()) overlay_.field.pop_back();
}

void ServicesClient::submitOverlay() {
  if (overlay_.kind != ServicesOverlay::Kind::AddFriend) return;
  // Works on a copy, so trimming a trailing space leaves the field as the player typed it.
  std::string name = overlay_.field;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) {
    overlay_.message = "Type a friend's display name first";
    return;
  }
  // Set before AddFriend, which calls back immediately when not signed in; in the other order this
  // text would overwrite the result.
  overlay_.message = "Looking for " + name + "...";
  AddFriend(name, [this, name](FriendResult r) {
    if (overlay_.kind != ServicesOverlay::Kind::AddFriend) return;  // closed meanwhile
    overlay_.message = friendMessage(r, name);
    // Cleared only on success, so a misspelt name stays in the field to be corrected.
    if (r == FriendResult::Added) overlay_.field.clear();
  });
}

// ---- delivery ------------------------------------------------------------------------------

void ServicesClient::pump() {
  for (auto& e : link_->takeEvents()) {
    switch (e.kind) {
      case ServicesLink::Event::Kind::Connected:
        connected_ = true;
        connecting_ = false;
        // Signs in only if someone is waiting for it; a connection alone does not start a sign-in.
        if (!authWaiters_.empty() || !afterSignIn_.empty()) signInNow();
        break;
      case ServicesLink::Event::Kind::Failed:
        connecting_ = false;
        finishAuthentication(false);
        break;
      case ServicesLink::Event::Kind::Disconnected: {
        connected_ = false;
        // The session ends with the connection. The nonce is dropped too, since it was this
        // connection's challenge and a signature over it is no use on the next one.
        signedIn_ = false;
        signInRequest_ = 0;
        haveNonce_ = false;
        // Scores sent but not acknowledged wait for the next sign-in.
        for (const auto& [request, score] : scoresInFlight_) {
          keepScore(keptScores_, score.first, score.second);
          // Removing the handler goes with emptying scoresInFlight_ below: the handler expects to
          // find its entry there.
          pending_.erase(request);
        }
        scoresInFlight_.clear();
        // The room ended with the connection: its listener hears that it was left.
        const auto it = listeners_.find(currentTicket_);
        // The state is cleared before OnLeftRoom, so a listener that asks for participants sees
        // none. Tickets count up from 1, so a current ticket of 0 finds no listener.
        currentTicket_ = 0;
        participants_.clear();
        if (it != listeners_.end() && it->second) it->second->OnLeftRoom();
        break;
      }
      case ServicesLink::Event::Kind::Packet:
        handlePacket(e.channel, e.bytes);
        break;
    }
  }
}

// Sorts one packet by its type byte. Packets that are empty, of an unhandled type or not decodable
// are ignored, and an answer whose number is no longer in pending_ does nothing.
void ServicesClient::handlePacket(uint8_t channel, std::span<const uint8_t> packet) {
  const auto type = pr::peekType(packet);
  if (!type) return;
  // Answers carry their request number right after the type byte.
  auto answer = [&](uint32_t request) {
    const auto it = pending_.find(request);
    if (it == pending_.end()) return;
    // Taken out of the map before it runs, because a handler may send requests and so add to
    // pending_, as the leaderboard screen does. A repeated answer then finds nothing to run.
    auto handler = std::move(it->second);
    pending_.erase(it);
    handler(packet);
  };
  switch (*type) {
    case pr::MsgType::SignInResult: {
      const auto r = pr::decode<pr::SignInResult>(packet);
      // Accepts just the answer to the attempt now out. The second test covers a request number of
      // 0, which would otherwise match when no attempt is under way.
      if (!r || r->request != signInRequest_ || !signInRequest_) return;
      const std::string server = settings_.host + ":" + std::to_string(settings_.port);
      if (r->status == pr::Status::Ok) {
        // The id joins the secret already in account_, and the pair is written to disk. If the
        // write fails the player is told, but this session still signs in.
        if (registering_) {
          account_.playerId = r->playerId;
          if (!writeAccount(accountFile_, account_))
            tell("cannot keep the account in " + accountFile_.string());
          if (!settings_.displayName.empty() && r->name != settings_.displayName)
            tell("the name " + settings_.displayName + " is taken or not allowed; signed up as " + r->name);
        }
        self_ = Participant{idText(r->playerId), r->name};
        finishAuthentication(true);
      } else if (registering_ && (r->status == pr::Status::NameTaken || r->status == pr::Status::NameInvalid) &&
                 registerTries_ < 2) {
        // registerTries_ is 1 after the first refusal, so this branch runs once. A second refusal
        // finds it at 2 and ends the sign-in as failed.
        signInNow();  // under a name the server makes
      } else if (!registering_ && !moving_ && r->status == pr::Status::KeyMissing) {
        moving_ = true;  // an account made before public keys: its secret goes once, with its key
        signInNow();
      } else if (!registering_ && r->status == pr::Status::BadCredentials) {
        // The account is kept: another server on this address, or a database restored from an
        // older backup, must not cost the player the account it has.
        tell("the server " + server + " refused this device's account " + std::to_string(account_.playerId) +
             "; it is kept in " + accountFile_.string() + " (move that file away to sign up anew)");
        finishAuthentication(false);
      } else if (r->status == pr::Status::TooManySignUps) {
        tell("the server " + server + " takes no more sign-ups from this address for now; try again later");
        finishAuthentication(false);
      } else {
        finishAuthentication(false);
      }
      return;
    }
    case pr::MsgType::Result:
    case pr::MsgType::FriendList:
    case pr::MsgType::InvitationList:
    case pr::MsgType::ScoreList:
    case pr::MsgType::ProfileList: {
      pr::Reader r(packet.subspan(1));
      // Only the request number is read here; the stored handler decodes the whole packet into the
      // type it expects. A packet too short for the number is dropped.
      const uint32_t request = r.u32();
      if (r.ok()) answer(request);
      return;
    }
    case pr::MsgType::RoomEvent:
      if (const auto e = pr::decode<pr::RoomEvent>(packet)) onRoomEvent(*e);
      return;
    case pr::MsgType::Challenge:
      if (const auto c = pr::decode<pr::Challenge>(packet)) {
        // Replaces any unused nonce, so the newest challenge is the one signed. If signInNow was
        // already held up for want of one, it resumes here.
        nonce_ = c->nonce;
        haveNonce_ = true;
        if (signInWanted_) signInNow();
      }
      return;
    case pr::MsgType::InvitationEvent:
      if (const auto e = pr::decode<pr::InvitationEvent>(packet); e && config_.invitationDelegate)
        config_.invitationDelegate(
            Invitation{idText(e->invitation.invitationId), toParticipant(e->invitation.inviter), e->invitation.variant},
            e->autoAccept);
      return;
    case pr::MsgType::RelayedMessage: {
      // The payload begins at byte 9: one type byte and eight bytes of sender id. A packet of
      // exactly 9 bytes is a message with no data and is still delivered.
      if (packet.size() < 9 || !currentTicket_) return;
      pr::Reader r(packet.subspan(1));
      const uint64_t sender = r.u64();
      const auto it = listeners_.find(currentTicket_);
      if (it != listeners_.end() && it->second)
        it->second->OnRealTimeMessageReceived(channel == pr::kReliableChannel, idText(sender), packet.subspan(9));
      return;
    }
    default:
      return;
  }
}

// Applies one room event. participants_ and currentTicket_ change only for the current ticket, and
// before the listener is called, so a listener that queries the room sees the new state. An event
// for an unknown ticket is ignored.
void ServicesClient::onRoomEvent(const pr::RoomEvent& e) {
  const auto it = listeners_.find(e.ticket);
  if (it == listeners_.end()) return;
  Listener listener = it->second;  // a handler may replace the map entry
  const bool current = e.ticket == currentTicket_;
  switch (e.kind) {
    case pr::RoomEventKind::SetupProgress:
      if (listener) listener->OnRoomSetupProgress(e.percent);
      break;
    case pr::RoomEventKind::Connected:
      if (current) {
        participants_.clear();
        if (e.success)
          for (const auto& p : e.participants) participants_.push_back(toParticipant(p));
        else
          currentTicket_ = 0;
      }
      // A room that failed gets no further events through this ticket, so its entry goes; the
      // local copy keeps the listener alive for the call below.
      if (!e.success) listeners_.erase(e.ticket);
      if (listener) listener->OnRoomConnected(e.success);
      break;
    case pr::RoomEventKind::Left:
      if (current) {
        currentTicket_ = 0;
        participants_.clear();
      }
      listeners_.erase(e.ticket);
      if (listener) listener->OnLeftRoom();
      break;
    case pr::RoomEventKind::ParticipantLeft:
      if (current && !e.participants.empty()) {
        const std::string id = idText(e.participants[0].playerId);
        // Only the first participant in the event is taken as the one who left.
        std::erase_if(participants_, [&](const Participant& p) { return p.ParticipantId == id; });
      }
      if (listener && !e.participants.empty()) listener->OnParticipantLeft(toParticipant(e.participants[0]));
      break;
    case pr::RoomEventKind::PeersConnected:
    case pr::RoomEventKind::PeersDisconnected: {
      std::vector<std::string> ids;
      for (uint64_t id : e.peers) ids.push_back(idText(id));
      // Disconnected peers leave the list here, while connected ones are only passed on: the list
      // itself is filled by the Connected event.
      if (current && e.kind == pr::RoomEventKind::PeersDisconnected)
        std::erase_if(participants_, [&](const Participant& p) {
          return std::find(ids.begin(), ids.end(), p.ParticipantId) != ids.end();
        });
      if (listener) {
        if (e.kind == pr::RoomEventKind::PeersConnected)
          listener->OnPeersConnected(ids);
        else
          listener->OnPeersDisconnected(ids);
      }
      break;
    }
  }
}

}  // namespace platform
