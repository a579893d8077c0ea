#pragma once
// The online-play manager. Two kinds of instance live at once:
//  - the scene manager, placed in the main menu with its scene references: it signs in,
//    requests matches, keeps an invitation that arrived and refreshes the leaderboard rows;
//  - the room listener, a bare instance made in code (no scene object, no scene references),
//    surviving scene loads. The game-services plug-in delivers all room notifications and race
//    messages to it. `sInstance` always holds the current one; a listener already handed to
//    the plug-in keeps hearing about its room after `sInstance` moved on (the plug-in keeps
//    it alive).
// Every handler runs on the main thread (the plug-in delivers in the frame).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/services/game_services.h"

namespace platform {
class Engine;
class Node;
}  // namespace platform

namespace level {
class singleSagsol;
}

namespace online {

class CokOyuncuBaglanti : public platform::Behaviour, public platform::RealTimeMultiplayerListener {
 public:
  // Part of the connection and matchmaking, in declaration order.
  std::vector<platform::Participant> Oyuncular;             // connected when the room connected
  std::optional<platform::Invitation> mIncomingInvitation;  // the last invitation not auto-accepted
  platform::Ref<platform::Node> Panel;                          // matchmaking panel
  platform::Ref<platform::Node> te;                             // status line (UIText)
  platform::Ref<platform::Node> digerOyuncu;                    // remote rider's root (tag "iki")
  platform::Ref<platform::Node> canvas;                         // race canvas (tag "canvas")
  // Leaderboards.
  std::string süreliSkorTablosu;                                        // the board skorEkle reports to
  std::string başarılar1, başarılar2, başarılar3;                       // achievement identifiers (unread)
  platform::Node *Sira1 = nullptr, *Sira2 = nullptr, *Sira3 = nullptr;  // rows for ranks 1-3 (Text3D)
  platform::Ref<level::singleSagsol> pro;  // the main menu's level selector; `sayi` is the level shown
  // The 21 leaderboard identifiers, level 1 to level 21 (configuration).
  std::vector<std::string> leaderboards;

  // Seconds of game time between leaderboard refreshes.
  static constexpr float kRefresh = 2.0f;

  CokOyuncuBaglanti();
  // A bare room listener of `engine`, on no scene object.
  static std::shared_ptr<CokOyuncuBaglanti> makeListener(platform::Engine& engine);
  // The current room listener; none until a scene manager or request made one.
  static std::shared_ptr<CokOyuncuBaglanti> sInstance;
  static CokOyuncuBaglanti* Instance() { return sInstance.get(); }

  void awake() override;
  void start() override;

  // Scene manager operations.
  void GirisYap();
  void EsBul();
  void PlaywithFriend();
  void DavetEt();
  void CreateWithInvitationScreen();
  void CheckInvitation();
  void OnInvitationReceived(const platform::Invitation& invitation, bool shouldAutoAccept);
  void RedEt();
  void KabulEt();
  void BackMulti();
  void CikisYap();

  // Participant queries (about the plug-in's current room).
  std::vector<platform::Participant> OyunculariAl() const;
  std::optional<platform::Participant> KendiniAl() const;
  std::optional<platform::Participant> DigerOyuncu() const;
  std::optional<platform::Participant> OyuncuyuAl(const std::string& katilimciID) const;

  // Leaderboards.
  platform::Routine yazdirDol(float waitTime);
  void TabloOlustur();
  void LoadUsersAndDisplay(const platform::LeaderboardScoreData& lbData);
  static const platform::UserProfile* FindUser(const std::vector<platform::UserProfile>& users,
                                               const std::string& userID);
  void skorEkle(float scoree);
  void SkorTahtasınıGöster();
  // One row's text: " 1-", "2-" or "3-", the name, " ", minutes ":" seconds ":" milliseconds.
  static std::string rowText(int rank, const std::string& userName, int64_t ms);

  // Room notifications.
  void OnRoomSetupProgress(float percent) override;
  void OnRoomConnected(bool success) override;
  void OnLeftRoom() override;
  void OnParticipantLeft(const platform::Participant& participant) override;
  void OnPeersConnected(const std::vector<std::string>& participantIds) override;
  void OnPeersDisconnected(const std::vector<std::string>& participantIds) override;
  void OnRealTimeMessageReceived(bool isReliable, const std::string& senderId, std::span<const uint8_t> data) override;

  const char* typeName() const override { return "CokOyuncuBaglanti"; }
  void dump(nlohmann::json& out) const override;

 private:
  // The configuration with this manager's invitation handler, then the plug-in switched on.
  void configureAndActivate(platform::GameServices& g);
  platform::Engine& eng() const;
  platform::GameServices* games() const;
  void setStatus(const std::string& text);
  void endOfMatch();
  platform::Engine* bareEngine_ = nullptr;  // for a listener on no scene object
  bool startWaiting_ = false;               // a start came before the race scene
};

}  // namespace online
