/*
 * Turns the calls made through platform::GameServices into counters, flags and lists that a test
 * reads back, with no network behind them. Data goes the other way from fields the test fills
 * beforehand, such as participants, self and profiles. Sign-in and score callbacks wait in
 * authWaiters and scoreWaiters until the test calls them, while LoadUsers answers within the call.
 * Room requests keep their listener, through which the test plays the later room events.
 */
#pragma once
// A game-services plug-in that records what the game asked of it and lets a test play the
// service's side (participants, results) by hand.

#include <map>

#include "platform/services/game_services.h"

namespace onlinetest {

struct FakeGameServices final : platform::GameServices {
  struct Sent {
    bool reliable;
    std::vector<uint8_t> bytes;
  };
  struct RoomRequest {
    std::string kind;  // "quick", "invite", "inbox", "accept"
    uint32_t minOpponents = 0, maxOpponents = 0, variant = 0;
    std::string invitationId;
    // Shared ownership keeps the listener of an older request alive after the game has moved on to
    // a newer one, so a late room event can still be delivered to it.
    std::shared_ptr<platform::RealTimeMultiplayerListener> listener;
  };

  void Authenticate(std::function<void(bool)> done) override {
    ++authentications;
    // A call with an empty callback is counted but not queued, so authentications can be higher
    // than authWaiters.size().
    if (done) authWaiters.push_back(std::move(done));
  }
  bool IsAuthenticated() const override { return true; }
  void SignOut() override { ++signOuts; }
  void InitializeInstance(const platform::PlayGamesClientConfiguration& c) override { config = c; }
  void DebugLogEnabled(bool e) override { debug = e; }
  void Activate() override { ++activations; }
  void CreateQuickGame(uint32_t mn, uint32_t mx, uint32_t v,
                       std::shared_ptr<platform::RealTimeMultiplayerListener> l) override {
    // Throws before the push, so a refused request leaves no entry in rooms.
    if (failRooms) throw std::runtime_error("room refused");
    rooms.push_back({"quick", mn, mx, v, "", l});
  }
  void CreateWithInvitationScreen(uint32_t mn, uint32_t mx, uint32_t v,
                                  std::shared_ptr<platform::RealTimeMultiplayerListener> l) override {
    rooms.push_back({"invite", mn, mx, v, "", l});
  }
  void AcceptFromInbox(std::shared_ptr<platform::RealTimeMultiplayerListener> l) override {
    if (failRooms) throw std::runtime_error("inbox refused");
    rooms.push_back({"inbox", 0, 0, 0, "", l});
  }
  void AcceptInvitation(const std::string& id, std::shared_ptr<platform::RealTimeMultiplayerListener> l) override {
    rooms.push_back({"accept", 0, 0, 0, id, l});
  }
  void DeclineInvitation(const std::string& id) override { declined.push_back(id); }
  void LeaveRoom() override { ++leaves; }
  std::vector<platform::Participant> GetConnectedParticipants() const override { return participants; }
  std::optional<platform::Participant> GetSelf() const override { return self; }
  std::optional<platform::Participant> GetParticipant(const std::string& id) const override {
    for (const auto& p : participants)
      if (p.ParticipantId == id) return p;
    return std::nullopt;
  }
  void SendMessageToAll(bool reliable, std::span<const uint8_t> data) override {
    // The span is only a view of the caller's buffer; the bytes are copied so that they stay
    // readable after the game reuses it.
    sent.push_back({reliable, {data.begin(), data.end()}});
  }
  void LoadScores(const std::string& id, platform::LeaderboardStart, int rows, platform::LeaderboardCollection,
                  platform::LeaderboardTimeSpan span,
                  std::function<void(const platform::LeaderboardScoreData&)> done) override {
    // Of the time span just weekly or not is kept; the start position and the collection are
    // dropped.
    scoreRequests.push_back({id, rows, span == platform::LeaderboardTimeSpan::Weekly});
    scoreWaiters.push_back(std::move(done));
  }
  void LoadUsers(const std::vector<std::string>& ids,
                 std::function<void(const std::vector<platform::UserProfile>&)> done) override {
    userRequests.push_back(ids);
    std::vector<platform::UserProfile> out;
    // Ids without a profile are left out, so the answer can be shorter than the request: ids 10,
    // 11 and 12 with profiles for 10 and 11 give two users.
    for (const auto& id : ids)
      if (auto it = profiles.find(id); it != profiles.end()) out.push_back({id, it->second});
    if (done) done(out);
  }
  using GameServices::ReportScore;
  // The callback is dropped, so code waiting for the report's outcome hears nothing.
  void ReportScore(int64_t score, const std::string& board, std::function<void(bool)>) override {
    reports.push_back({score, board});
  }
  void ShowLeaderboardUI() override { ++leaderboardScreens; }
  void ShowAddFriendUI() override { ++addFriendScreens; }

  struct ScoreRequest {
    std::string board;
    int rows;
    bool weekly;
  };
  int authentications = 0, signOuts = 0, activations = 0, leaves = 0, leaderboardScreens = 0, addFriendScreens = 0;
  bool debug = false, failRooms = false;
  std::vector<std::function<void(bool)>> authWaiters;
  platform::PlayGamesClientConfiguration config;
  std::vector<RoomRequest> rooms;
  std::vector<std::string> declined;
  std::vector<platform::Participant> participants;
  std::optional<platform::Participant> self;
  std::vector<Sent> sent;
  std::vector<ScoreRequest> scoreRequests;
  std::vector<std::function<void(const platform::LeaderboardScoreData&)>> scoreWaiters;
  std::vector<std::vector<std::string>> userRequests;
  std::map<std::string, std::string> profiles;
  std::vector<std::pair<int64_t, std::string>> reports;
};

}  // namespace onlinetest
