#pragma once

// The game-services plug-in over trelvan-services. Requests go out through a ServicesLink
// (ENet on its own thread); answers and notifications wait in the link's queue until the
// engine's input step of the next frame (processInput), which runs every handler on the main
// thread in the order the server sent them.
//
// Sign-in: the first Authenticate on a device creates a device secret, registers it under a
// display name and keeps player id and secret in the data directory (account_file.h); later
// sign-ins present them. The invite screen, the inbox and the leaderboard screen are overlays
// (ServicesOverlay) that the app shows and that the player or an input script chooses in.

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include "platform/services/device_key.h"

#include "platform/core/engine.h"
#include "platform/services/account_file.h"
#include "platform/services/game_services.h"
#include "platform/services/services_link.h"

namespace protocol {
struct RoomEvent;
}

namespace platform {

// What the plug-in's own screens show; one at a time.
struct ServicesOverlay {
  // Notice: what the player must know about the account or the sign-in (a refused account, a
  // damaged account file, a taken name), shown over the game without taking its keys.
  enum class Kind { None, InviteFriends, Inbox, Leaderboards, AddFriend, Notice };
  Kind kind = Kind::None;
  std::string title;
  std::vector<std::string> lines;  // one per entry, in the order choose() counts them
  uint32_t maxPicks = 1;           // InviteFriends: how many entries may be chosen
  std::string field;               // AddFriend: the display name typed so far
  std::string message;             // AddFriend: what the last name came to; Notice: the notice
};

struct ServicesClientSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 7777;
  std::filesystem::path dataDir;
  std::string displayName;               // empty: "Rider" and four random digits
  std::vector<std::string> boards;       // what the leaderboard screen lists
  std::vector<std::string> boardTitles;  // its names for them, in the same order (else the ids)
};

class ServicesClient final : public GameServices, public Subsystem {
 public:
  ServicesClient(ServicesClientSettings settings, std::unique_ptr<ServicesLink> link);
  ~ServicesClient() override;

  // GameServices
  void Authenticate(std::function<void(bool)> done) override;
  bool IsAuthenticated() const override { return signedIn_; }
  void SignOut() override;
  void InitializeInstance(const PlayGamesClientConfiguration& configuration) override;
  void DebugLogEnabled(bool enabled) override { debug_ = enabled; }
  void Activate() override { active_ = true; }
  void CreateQuickGame(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                       std::shared_ptr<RealTimeMultiplayerListener> listener) override;
  void CreateWithInvitationScreen(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                                  std::shared_ptr<RealTimeMultiplayerListener> listener) override;
  void AcceptFromInbox(std::shared_ptr<RealTimeMultiplayerListener> listener) override;
  void AcceptInvitation(const std::string& invitationId,
                        std::shared_ptr<RealTimeMultiplayerListener> listener) override;
  void DeclineInvitation(const std::string& invitationId) override;
  void LeaveRoom() override;
  std::vector<Participant> GetConnectedParticipants() const override { return participants_; }
  std::optional<Participant> GetSelf() const override;
  std::optional<Participant> GetParticipant(const std::string& participantId) const override;
  void SendMessageToAll(bool reliable, std::span<const uint8_t> data) override;
  void LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rowCount,
                  LeaderboardCollection collection, LeaderboardTimeSpan timeSpan,
                  std::function<void(const LeaderboardScoreData&)> done) override;
  void LoadUsers(const std::vector<std::string>& userIds,
                 std::function<void(const std::vector<UserProfile>&)> done) override;
  using GameServices::ReportScore;
  void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) override;
  void ShowLeaderboardUI() override;
  // The add-a-friend screen: a name typed into its field (typeInOverlay, eraseInOverlay) is
  // added by submitOverlay, the outcome shown in its message; it stays open for another name.
  void ShowAddFriendUI() override;
  void typeInOverlay(char c);
  void eraseInOverlay();
  void submitOverlay();

  // At quit: waits up to `maxSeconds` of real time for a sign-in that score reports are
  // waiting on, so that a time reported in the first moments of the game still goes out with
  // the link's last packets. Results are delivered as in a frame (the scenes still live).
  void settle(double maxSeconds);

  // What the player should be told about the account or the sign-in, or "": a refused
  // account, a damaged account file, a refused name.
  const std::string& notice() const { return notice_; }

  // Friends, by display name (any letter case).
  enum class FriendResult { Added, Unknown, Self, NotSignedIn, Failed };
  void AddFriend(const std::string& name, std::function<void(FriendResult)> done);
  // The add-a-friend screen's words for a result.
  static std::string friendMessage(FriendResult r, const std::string& name);

  // The overlay: what it shows, and the player's choice in it (entry numbers from 0; for the
  // invite screen up to maxPicks of them) or its dismissal.
  const ServicesOverlay& overlay() const { return overlay_; }
  void chooseInOverlay(const std::vector<size_t>& entries);
  void cancelOverlay();

  // Subsystem: delivers what arrived, on the main thread.
  void processInput() override { pump(); }
  void pump();
  // One packet from the server, as pump() hands it on (public for the tests and fuzzing).
  void handlePacket(uint8_t channel, std::span<const uint8_t> packet);
  // A score in milliseconds as the leaderboard screen shows it: m:ss.mmm.
  static std::string formatTime(int64_t ms);

 private:
  using Listener = std::shared_ptr<RealTimeMultiplayerListener>;
  uint32_t nextRequest() { return ++request_; }
  void sendControl(const std::vector<uint8_t>& bytes);
  void signInNow();
  void finishAuthentication(bool ok);
  void onRoomEvent(const protocol::RoomEvent& e);
  void beginRoom(uint32_t ticket, Listener listener);
  // Runs `go` now when signed in, else after a sign-in (started here if none is on its way).
  void whenSignedIn(const Listener& listener, std::function<void()> go);
  void tell(const std::string& what);
  void submitScore(int64_t score, const std::string& board, std::function<void(bool)> done);

  ServicesClientSettings settings_;
  std::unique_ptr<ServicesLink> link_;
  std::filesystem::path accountFile_;
  bool connected_ = false, connecting_ = false;
  bool signedIn_ = false, active_ = false, debug_ = false;
  bool signedOutByPlayer_ = false;  // SignOut came last: the next Authenticate fails
  bool registering_ = false;
  bool moving_ = false;  // moving an account made before public keys over to its key
  protocol::Nonce nonce_{};
  bool haveNonce_ = false, signInWanted_ = false;
  std::string notice_;
  std::filesystem::path keptScores_;
  int registerTries_ = 0;
  DeviceAccount account_;
  std::string pendingName_;
  uint32_t request_ = 0;
  uint32_t signInRequest_ = 0;
  std::vector<std::function<void(bool)>> authWaiters_;
  // Requests that need the connection, held until sign-in completes.
  std::vector<std::function<void()>> afterSignIn_;
  int scoresAwaitingSignIn_ = 0;                                               // reports queued in afterSignIn_
  std::map<uint32_t, std::function<void(std::span<const uint8_t>)>> pending_;  // by request number
  std::map<uint32_t, Listener> listeners_;                                     // by room ticket
  std::map<uint32_t, std::pair<std::string, int64_t>> scoresInFlight_;         // by request: board, value
  uint32_t currentTicket_ = 0;
  std::vector<Participant> participants_;
  std::optional<Participant> self_;
  PlayGamesClientConfiguration config_;
  ServicesOverlay overlay_;
  std::function<void(const std::vector<size_t>&)> overlayChoice_;
  std::function<void()> overlayCancel_;
};

}  // namespace platform
