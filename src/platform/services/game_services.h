#pragma once

// The game-services plug-in as the online Parts call it: sign-in and sign-out, configuration
// with an invitation handler, real-time rooms (quick match, invite screen, inbox, accept,
// decline, leave, participants), messages to all participants reliable or not, room
// notifications, score loading, score reports, user profiles and the leaderboard screen.
//
// Every result and notification is delivered on the game's main thread, during the frame
// (ServicesClient runs them from its processInput step), so handlers may load scenes and
// change scene objects. Calls never block.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/services/score_report.h"

namespace platform {

struct Participant {
  std::string ParticipantId;
  std::string DisplayName;
  bool operator==(const Participant&) const = default;
};

struct Invitation {
  std::string InvitationId;
  Participant Inviter;
  uint32_t Variant = 0;
};

// Receives the notifications of one room request. The plug-in keeps a listener alive for as
// long as its room can still send notifications, so a listener replaced in the game's own
// reference keeps hearing about its room.
class RealTimeMultiplayerListener {
 public:
  virtual ~RealTimeMultiplayerListener() = default;
  virtual void OnRoomSetupProgress(float percent) = 0;
  virtual void OnRoomConnected(bool success) = 0;
  virtual void OnLeftRoom() = 0;
  virtual void OnParticipantLeft(const Participant& participant) = 0;
  virtual void OnPeersConnected(const std::vector<std::string>& participantIds) = 0;
  virtual void OnPeersDisconnected(const std::vector<std::string>& participantIds) = 0;
  virtual void OnRealTimeMessageReceived(bool isReliable, const std::string& senderId,
                                         std::span<const uint8_t> data) = 0;
};

using InvitationReceivedDelegate = std::function<void(const Invitation& invitation, bool shouldAutoAccept)>;

struct PlayGamesClientConfiguration {
  InvitationReceivedDelegate invitationDelegate;
};

enum class LeaderboardStart { TopScores };
enum class LeaderboardCollection { Public, Social };
enum class LeaderboardTimeSpan { Daily, Weekly, AllTime };

struct Score {
  std::string userID;
  int rank = 0;                // 1 for the best
  std::string formattedValue;  // the plain decimal text of the value
  int64_t value = 0;
};

struct LeaderboardScoreData {
  std::string Id;
  bool Valid = false;  // false when the request failed (not signed in, no connection)
  std::vector<Score> Scores;
};

struct UserProfile {
  std::string id;
  std::string userName;
};

class GameServices : public ScoreReport {
 public:
  // Sign-in. `done` runs once with the outcome.
  virtual void Authenticate(std::function<void(bool success)> done) = 0;
  virtual bool IsAuthenticated() const = 0;
  virtual void SignOut() = 0;
  // Configuration; Activate() makes this plug-in the social interface (score reports, user
  // profiles and the leaderboard screen do nothing before it).
  virtual void InitializeInstance(const PlayGamesClientConfiguration& configuration) = 0;
  virtual void DebugLogEnabled(bool enabled) = 0;
  virtual void Activate() = 0;

  // Rooms. A new request replaces the player's earlier room or search.
  virtual void CreateQuickGame(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                               std::shared_ptr<RealTimeMultiplayerListener> listener) = 0;
  // Opens the invite screen (pick 1 to maxOpponents friends); cancelling it reports a room that
  // failed to connect.
  virtual void CreateWithInvitationScreen(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                                          std::shared_ptr<RealTimeMultiplayerListener> listener) = 0;
  // Opens the invitation inbox; the invitation chosen there is accepted with `listener`.
  virtual void AcceptFromInbox(std::shared_ptr<RealTimeMultiplayerListener> listener) = 0;
  virtual void AcceptInvitation(const std::string& invitationId,
                                std::shared_ptr<RealTimeMultiplayerListener> listener) = 0;
  virtual void DeclineInvitation(const std::string& invitationId) = 0;
  virtual void LeaveRoom() = 0;
  virtual std::vector<Participant> GetConnectedParticipants() const = 0;
  virtual std::optional<Participant> GetSelf() const = 0;
  virtual std::optional<Participant> GetParticipant(const std::string& participantId) const = 0;
  // To every other participant of the current room; nothing when there is none.
  virtual void SendMessageToAll(bool reliable, std::span<const uint8_t> data) = 0;

  // Leaderboards and profiles.
  virtual void LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rowCount,
                          LeaderboardCollection collection, LeaderboardTimeSpan timeSpan,
                          std::function<void(const LeaderboardScoreData&)> done) = 0;
  virtual void LoadUsers(const std::vector<std::string>& userIds,
                         std::function<void(const std::vector<UserProfile>&)> done) = 0;
  virtual void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) = 0;
  void ReportScore(int64_t score, const std::string& leaderboardId) override { ReportScore(score, leaderboardId, {}); }
  virtual void ShowLeaderboardUI() = 0;
  // Friends: opens the screen where the player types a display name to add as a friend.
  virtual void ShowAddFriendUI() = 0;
};

}  // namespace platform
