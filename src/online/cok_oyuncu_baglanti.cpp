/*
 * Connects the game to the game-services plug-in: sign-in, matches, invitations, leaderboard rows
 * and race messages. The class plays two roles. The manager sits on a scene node and owns the
 * status text, panels and score rows; a listener from makeListener has no node, is held in
 * sInstance and is handed to the plug-in with each match request, so room callbacks run on it. The
 * plug-in is reached through games(), and a null result skips the call.
 */
#include "online/cok_oyuncu_baglanti.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <exception>

#include "level/gerisay.h"
#include "level/level_selection.h"
#include "level/scene_numbers.h"
#include "online/race_message.h"
#include "online/remote_rider_interpolation.h"
#include "platform/ads/interstitials.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/text/text3d.h"
#include "platform/ui/ui_text.h"
#include "protocol/boards.h"

namespace online {

// Shared ownership keeps the current listener alive across scene loads. Assigning a new one drops
// this hold on the old, which then lives only as long as something else still points to it.
std::shared_ptr<CokOyuncuBaglanti> CokOyuncuBaglanti::sInstance;

namespace {

// Children of the race canvas (scene content).
constexpr int kMatchOverPanel = 14;
constexpr int kOpponentFinishedPanel = 15;

// Gives nullptr for a missing node or an index outside the children, so callers test the result.
// The two indexes above depend on the order of the canvas's children: with 15 children, 14 is
// found and 15 gives nullptr, and a child inserted ahead of them would make another node appear.
platform::Node* childAt(platform::Node* n, int i) {
  return n && i >= 0 && i < n->childCount() ? n->children()[static_cast<size_t>(i)].get() : nullptr;
}

}  // namespace

CokOyuncuBaglanti::CokOyuncuBaglanti() {
  süreliSkorTablosu = protocol::levelBoardId(1);
  leaderboards = protocol::defaultBoardIds();
}

// The new object shares no fields with the manager: its te, Panel and canvas are its own, so a
// status set on it does not reach the manager's text.
std::shared_ptr<CokOyuncuBaglanti> CokOyuncuBaglanti::makeListener(platform::Engine& engine) {
  auto l = std::make_shared<CokOyuncuBaglanti>();
  l->bareEngine_ = &engine;
  return l;
}

// A listener has no node to get an engine from, so it uses the one given to makeListener. Methods
// that can run on a listener must call eng(), not engine().
platform::Engine& CokOyuncuBaglanti::eng() const { return bareEngine_ ? *bareEngine_ : engine(); }
platform::GameServices* CokOyuncuBaglanti::games() const { return eng().services().games; }

// The status line is a screen text or, on a board in the 3D menu, a 3D text.
void CokOyuncuBaglanti::setStatus(const std::string& text) {
  if (!te) return;
  if (auto* t = te->getComponent<platform::UIText>()) t->text = text;
  if (auto* t = te->getComponent<platform::Text3D>()) t->text = text;
}

void CokOyuncuBaglanti::awake() {
  platform::GameServices* g = games();
  // 1. Sign in; the status line tells the outcome.
  if (g)
    g->Authenticate([self = platform::Ref<CokOyuncuBaglanti>(this)](bool ok) {
      if (self) self->setStatus(ok ? "Baglanildi" : "Baglantida Hata");
    });
  // 2. Configuration with this manager's invitation handler; the plug-in becomes the social
  // interface.
  if (g) configureAndActivate(*g);
  // 3. A fresh room listener.
  sInstance = makeListener(eng());
  // 4. No invitation yet.
  mIncomingInvitation.reset();
}

void CokOyuncuBaglanti::start() { startRoutine(yazdirDol(kRefresh)); }

void CokOyuncuBaglanti::GirisYap() {
  platform::GameServices* g = games();
  if (!g) return;
  // The result is dropped, so unlike the sign-in in awake this one leaves the status line alone.
  g->Authenticate([](bool) {});
  configureAndActivate(*g);
}

void CokOyuncuBaglanti::configureAndActivate(platform::GameServices& g) {
  platform::PlayGamesClientConfiguration config;
  // The delegate can outlive the manager's scene, hence the Ref that is tested before use rather
  // than a bare this.
  config.invitationDelegate = [self = platform::Ref<CokOyuncuBaglanti>(this)](const platform::Invitation& i,
                                                                              bool autoAccept) {
    if (self) self->OnInvitationReceived(i, autoAccept);
  };
  // The configuration goes in before Activate, so the activated instance already carries the
  // invitation delegate.
  g.InitializeInstance(config);
  g.DebugLogEnabled(true);
  g.Activate();
}

void CokOyuncuBaglanti::EsBul() {
  if (Panel) Panel->setActive(true);
  GirisYap();
  try {
    // A fresh listener starts without the last match's players, found scene objects or waiting
    // start.
    sInstance = makeListener(eng());
    platform::GameServices* g = games();
    // Thrown so that a missing plug-in takes the same path as a failing call: the status reads
    // "Quick match failed: no game-services plug-in".
    if (!g) throw std::runtime_error("no game-services plug-in");
    g->CreateQuickGame(1, 1, 0, sInstance);
    setStatus("Es Araniyor");
    if (Panel) Panel->setActive(true);
  } catch (const std::exception& e) {
    // What failed, then why, in the player's view rather than the exception's type.
    setStatus(std::string("Quick match failed: ") + e.what());
  }
}

void CokOyuncuBaglanti::PlaywithFriend() {
  // At least one and at most one opponent, variant 0. The listener is the one already in
  // sInstance.
  if (platform::GameServices* g = games()) g->CreateWithInvitationScreen(1, 1, 0, sInstance);
}

void CokOyuncuBaglanti::DavetEt() { CreateWithInvitationScreen(); }

void CokOyuncuBaglanti::CreateWithInvitationScreen() {
  sInstance = makeListener(eng());
  // Here one to three opponents may be invited, and the room gets a new listener.
  if (platform::GameServices* g = games()) g->CreateWithInvitationScreen(1, 3, 0, sInstance);
}

void CokOyuncuBaglanti::CheckInvitation() {
  try {
    platform::GameServices* g = games();
    if (!g) throw std::runtime_error("no game-services plug-in");
    g->AcceptFromInbox(sInstance);
    setStatus("Davetlere Bak");
  } catch (const std::exception& e) {
    setStatus(std::string("Invitation inbox failed: ") + e.what());
  }
}

void CokOyuncuBaglanti::OnInvitationReceived(const platform::Invitation& invitation, bool shouldAutoAccept) {
  // An invitation to be accepted automatically joins at once and is not stored. Any other waits in
  // mIncomingInvitation, where a later one replaces it.
  if (shouldAutoAccept) {
    if (platform::GameServices* g = games()) g->AcceptInvitation(invitation.InvitationId, sInstance);
  } else {
    mIncomingInvitation = invitation;
  }
}

void CokOyuncuBaglanti::RedEt() {
  if (!mIncomingInvitation) return;
  if (platform::GameServices* g = games()) g->DeclineInvitation(mIncomingInvitation->InvitationId);
  // Declined, it no longer waits: the board stops showing it and a second tap declines nothing.
  mIncomingInvitation.reset();
}

void CokOyuncuBaglanti::KabulEt() { SkorTahtasınıGöster(); }

void CokOyuncuBaglanti::BackMulti() {
  if (Panel) Panel->setActive(false);
  if (platform::GameServices* g = games()) g->LeaveRoom();
}

void CokOyuncuBaglanti::CikisYap() {
  if (platform::GameServices* g = games()) g->SignOut();
  eng().scenes().loadScene(0);
}

std::vector<platform::Participant> CokOyuncuBaglanti::OyunculariAl() const {
  platform::GameServices* g = games();
  return g ? g->GetConnectedParticipants() : std::vector<platform::Participant>{};
}

std::optional<platform::Participant> CokOyuncuBaglanti::KendiniAl() const {
  platform::GameServices* g = games();
  return g ? g->GetSelf() : std::nullopt;
}

// Takes the local player out of the connected list and returns the first one left, or nothing when
// nobody else is connected. If the local player is unknown, nothing is taken out and the first
// participant is returned. In a room with several opponents the others are not reported.
std::optional<platform::Participant> CokOyuncuBaglanti::DigerOyuncu() const {
  auto all = OyunculariAl();
  if (const auto self = KendiniAl())
    if (auto it = std::find(all.begin(), all.end(), *self); it != all.end()) all.erase(it);
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::optional<platform::Participant> CokOyuncuBaglanti::OyuncuyuAl(const std::string& katilimciID) const {
  platform::GameServices* g = games();
  return g ? g->GetParticipant(katilimciID) : std::nullopt;
}

// ---- leaderboards --------------------------------------------------------------------------

platform::Routine CokOyuncuBaglanti::yazdirDol(float waitTime) {
  co_await platform::WaitForSeconds{waitTime};
  TabloOlustur();
  // Each run ends by starting the next, so one refresh is waiting at a time. The first rows
  // therefore load kRefresh seconds after start, and a newly chosen level shows at the next
  // refresh.
  startRoutine(yazdirDol(kRefresh));
}

void CokOyuncuBaglanti::TabloOlustur() {
  // Without a level selector in the menu the rows show the level a selector starts on, the
  // first.
  const int sayi = pro ? pro->sayi : 0;
  // sayi indexes leaderboards directly, so both the level range 0..20 and the list's real length
  // are checked; level 20 needs 21 ids.
  if (sayi < 0 || sayi > 20 || static_cast<size_t>(sayi) >= leaderboards.size()) return;
  platform::GameServices* g = games();
  if (!g) return;
  g->LoadScores(leaderboards[static_cast<size_t>(sayi)], platform::LeaderboardStart::TopScores, 3,
                platform::LeaderboardCollection::Public, platform::LeaderboardTimeSpan::Weekly,
                [self = platform::Ref<CokOyuncuBaglanti>(this)](const platform::LeaderboardScoreData& d) {
                  if (self) self->LoadUsersAndDisplay(d);
                });
}

void CokOyuncuBaglanti::LoadUsersAndDisplay(const platform::LeaderboardScoreData& lbData) {
  std::vector<std::string> ids;
  for (const auto& s : lbData.Scores) ids.push_back(s.userID);
  platform::GameServices* g = games();
  if (!g) return;
  // Scores carry only user ids, so names need this second request. lbData is captured by copy
  // because the reference need not be valid when the profiles arrive.
  g->LoadUsers(ids,
               [self = platform::Ref<CokOyuncuBaglanti>(this), lbData](const std::vector<platform::UserProfile>& users) {
                 if (!self) return;
                 for (const auto& s : lbData.Scores) {
                   // Rows are chosen by rank, not by position in the list. A rank above 3, an
                   // unset row or an unknown user leaves the existing text in place.
                   platform::Node* row = s.rank == 1   ? self->Sira1
                                         : s.rank == 2 ? self->Sira2
                                         : s.rank == 3 ? self->Sira3
                                                       : nullptr;
                   if (!row) continue;
                   const platform::UserProfile* user = FindUser(users, s.userID);
                   if (!user) continue;
                   int64_t v = 0;
                   try {
                     v = std::stoll(s.formattedValue);
                   } catch (...) {
                     continue;  // not a number: the row keeps its text
                   }
                   if (auto* t = row->getComponent<platform::Text3D>()) t->text = rowText(s.rank, user->userName, v);
                 }
               });
}

const platform::UserProfile* CokOyuncuBaglanti::FindUser(const std::vector<platform::UserProfile>& users,
                                                         const std::string& userID) {
  for (const auto& u : users)
    if (u.id == userID) return &u;
  return nullptr;
}

// v is in milliseconds and comes out as minutes:seconds:milliseconds. For rank 2 and 83456: 83456
// / 60000 = 1, 83 % 60 = 23 and 83456 % 1000 = 456, giving "2-name 1:23:456".
std::string CokOyuncuBaglanti::rowText(int rank, const std::string& userName, int64_t v) {
  const char* prefix = rank == 1 ? " 1-" : rank == 2 ? "2-" : "3-";
  return prefix + userName + " " + std::to_string(v / 60000) + ":" + std::to_string((v / 1000) % 60) + ":" +
         std::to_string(v % 1000);
}

void CokOyuncuBaglanti::skorEkle(float scoree) {
  // Seconds become whole milliseconds, 83.5 giving 83500; the cast below cuts off any remaining
  // fraction. rowText expects the same unit.
  const float product = scoree * 1000.0f;  // single precision, as the time was measured
  if (platform::GameServices* g = games()) g->ReportScore(static_cast<int64_t>(product), süreliSkorTablosu);
}

void CokOyuncuBaglanti::SkorTahtasınıGöster() {
  if (platform::GameServices* g = games()) g->ShowLeaderboardUI();
}

// ---- room notifications --------------------------------------------------------------------

void CokOyuncuBaglanti::OnRoomSetupProgress(float) {}

void CokOyuncuBaglanti::OnRoomConnected(bool success) {
  if (success) {
    eng().scenes().loadScene(level::kOnlineRaceScene);
    // Kept on the listener, since this callback runs there; a failed connection leaves the room
    // instead.
    Oyuncular = OyunculariAl();
  } else if (platform::GameServices* g = games()) {
    g->LeaveRoom();
  }
}

void CokOyuncuBaglanti::endOfMatch() {
  // On a listener, canvas is filled in by OnRealTimeMessageReceived. Without it no panel is shown,
  // but the room is still left.
  if (canvas)
    if (platform::Node* panel = childAt(canvas, kMatchOverPanel)) panel->setActive(true);
  if (platform::GameServices* g = games()) g->LeaveRoom();
}

void CokOyuncuBaglanti::OnLeftRoom() { endOfMatch(); }
void CokOyuncuBaglanti::OnParticipantLeft(const platform::Participant&) { endOfMatch(); }
void CokOyuncuBaglanti::OnPeersConnected(const std::vector<std::string>&) { endOfMatch(); }
void CokOyuncuBaglanti::OnPeersDisconnected(const std::vector<std::string>&) { endOfMatch(); }

void CokOyuncuBaglanti::OnRealTimeMessageReceived(bool, const std::string&, std::span<const uint8_t> data) {
  // 1-2. The remote rider and the race canvas, found again when their scene went away (the
  // listener outlives scenes; its references read as missing once their scene is unloaded).
  if (!digerOyuncu) digerOyuncu = eng().findWithTag("iki");
  if (!canvas) canvas = eng().findWithTag("canvas");
  if (!digerOyuncu || !canvas) {
    // The race scene is not there yet. A start sent only once would be lost to a phone that
    // loads the track more slowly than its opponent, and its countdown would never run: it is
    // kept for the first message that finds the scene (the opponent's positions follow every
    // frame).
    if (const auto m = readRaceMessage(data); m && m->type == kStart) startWaiting_ = true;
    return;
  }
  // Example: a start arrives during loading and sets the flag; the next position message finds the
  // scene, starts the countdown here and then still moves the rider below.
  if (startWaiting_) {
    startWaiting_ = false;
    if (auto* count = canvas->getComponent<level::gerisay>()) count->Basla = true;
  }
  // 3. The type and all three values before acting.
  const auto m = readRaceMessage(data);
  // An unreadable message is dropped here, after any waiting start has been delivered.
  if (!m) return;
  // The pose goes to the first child of the tagged object. If there is none, position and rotation
  // are skipped, while finish and start still work.
  platform::Node* body = childAt(digerOyuncu, 0);
  switch (m->type) {
    // With an interpolation on the body the pose is reached smoothly over the message interval.
    case kPosition:
      if (!body) break;
      if (auto* smooth = body->getComponent<RemoteRiderInterpolation>())
        smooth->receivePosition(m->values);
      else
        body->setPosition(m->values);
      break;
    case kRotation:
      if (!body) break;
      if (auto* smooth = body->getComponent<RemoteRiderInterpolation>())
        smooth->receiveEulerAngles(m->values);
      else
        body->setEulerAngles(m->values);
      break;
    case kFinish:
      if (platform::Node* panel = childAt(canvas, kOpponentFinishedPanel)) panel->setActive(true);
      // Independent of the panel: the advert is requested even when the canvas has no such child.
      if (platform::Interstitials* ads = eng().services().interstitials) ads->InsterstitialGoster();
      break;
    case kStart:
      if (auto* count = canvas->getComponent<level::gerisay>()) count->Basla = true;
      break;
  }
}

void CokOyuncuBaglanti::dump(nlohmann::json& out) const {
  out["mIncomingInvitation"] = mIncomingInvitation ? mIncomingInvitation->InvitationId : "";
  out["Oyuncular"] = Oyuncular.size();
  if (te) {
    if (auto* t = te->getComponent<platform::UIText>()) out["te"] = t->text;
    // If te carries both kinds of text, the 3D one is reported, being written last.
    if (auto* t = te->getComponent<platform::Text3D>()) out["te"] = t->text;
  }
}

}  // namespace online
