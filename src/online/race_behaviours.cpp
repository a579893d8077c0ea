/*
 * Sends the local rider's race messages and runs the race scene's opponent label, lead display and
 * online panel buttons. Start, each physics step and the finish trigger all go through one
 * builder, which fills a reused buffer and sends it to the room through the game services. Player
 * names come from the current room listener, and where it is absent the names in the scene stay as
 * they are. The buttons play their sound, then hand over to the scene manager, the menu camera or
 * the game services.
 */
#include "online/race_behaviours.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "level/menu_views.h"
#include "online/cok_oyuncu_baglanti.h"
#include "online/race_message.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/game_services.h"
#include "platform/text/text3d.h"
#include "platform/ui/ui_text.h"

namespace online {
namespace {

// Null for a node without children; the sender then skips its pose for that step.
platform::Node* firstChild(const platform::Node& n) { return n.childCount() > 0 ? n.children()[0].get() : nullptr; }

// The participant queries live on the room listener; without one there is no room.
CokOyuncuBaglanti* listener() { return CokOyuncuBaglanti::Instance(); }

// A node without an audio source stays silent, and the tap still takes effect.
void playOwnSound(platform::Node& n) {
  if (auto* s = n.getComponent<platform::AudioSource>()) s->play();
}

}  // namespace

// ---- sender --------------------------------------------------------------------------------

void CokOyuncuHareket::start() {
  VeriListesi.clear();
  // Room for 1 type byte and 3 x 4 value bytes; clearing keeps this capacity, so later messages
  // need no new allocation.
  VeriListesi.reserve(kRaceMessageSize);
  if (CokOyuncuBaglanti* l = listener())
    if (const auto self = l->KendiniAl()) node().name = self->DisplayName;
  // Goes out even when the listener or the own name was not found.
  Baslat(1, 0, 0);
}

void CokOyuncuHareket::fixedUpdate() {
  platform::Node* body = firstChild(node());
  if (!body) return;
  // Position and rotation travel as separate messages, so one can be lost without the other. At 50
  // steps a second that is 100 messages, or 1300 bytes before any transport overhead.
  const platform::Vec3 p = body->position();
  KonumGonder(p.x, p.y, p.z);
  const platform::Vec3 r = body->eulerAngles();
  RotasyonGonder(r.x, r.y, r.z);
}

// Bitti(1, 0, 0), for example, becomes 66 00 00 80 3F in hex, followed by eight zero bytes.
// Without game services the message is still built but not sent.
void CokOyuncuHareket::build(uint8_t type, float a, float b, float c, bool reliable) {
  VeriListesi.clear();
  VeriListesi.push_back(type);
  appendFloatLE(VeriListesi, a);
  appendFloatLE(VeriListesi, b);
  appendFloatLE(VeriListesi, c);
  GonderilicekVeriler.assign(VeriListesi.begin(), VeriListesi.end());
  if (platform::GameServices* g = engine().services().games) g->SendMessageToAll(reliable, GonderilicekVeriler);
}

// Start and finish are single events, so they go reliably; a lost pose is replaced by the next
// step's, 20 ms later, and goes unreliably.
void CokOyuncuHareket::Baslat(float x, float y, float z) { build(kStart, x, y, z, true); }
void CokOyuncuHareket::Bitti(float x, float y, float z) { build(kFinish, x, y, z, true); }
void CokOyuncuHareket::BittiYolla() { Bitti(1, 0, 0); }
void CokOyuncuHareket::KonumGonder(float x, float y, float z) { build(kPosition, x, y, z, false); }
void CokOyuncuHareket::RotasyonGonder(float x, float y, float z) { build(kRotation, x, y, z, false); }

// ---- finish trigger ------------------------------------------------------------------------

void bitisyolla::onTriggerEnter(platform::Collider&) {
  // Later contacts, such as a second collider of the same rider, send nothing.
  if (!once) return;
  if (cokoyuncu) cokoyuncu->BittiYolla();
  once = false;
}

void bitisyolla::dump(nlohmann::json& out) const { out["once"] = once; }

// ---- opponent label ------------------------------------------------------------------------

void MPIkinciOyuncu::start() {
  CokOyuncuBaglanti* l = listener();
  if (!l) return;
  if (const auto self = l->KendiniAl()) node().name = self->DisplayName;
  if (const auto other = l->DigerOyuncu(); other && kim)
    if (auto* t = kim->getComponent<platform::Text3D>()) t->text = other->DisplayName;
}

void MPIkinciOyuncu::fixedUpdate() {
  // The old target must be saved before the new one overwrites it, or the difference below would
  // always be zero.
  eskiKonum = yeniKonum;
  yeniKonum = gelenKonum;
  const platform::Vec3 d = eskiKonum - yeniKonum;
  // Compares squared lengths: 1e-10 corresponds to a move of 0.00001 units, below which the body
  // is left alone.
  if (d.x * d.x + d.y * d.y + d.z * d.z >= 1e-10f)
    if (auto* body = node().getComponent<platform::RigidBody>()) body->movePosition(yeniKonum);
}

// ---- lead display --------------------------------------------------------------------------

void multiMesafe::lateUpdate() {
  if (!OtherPlayer || !Bitis || !te) return;
  auto dist = [](platform::Vec3 a, platform::Vec3 b) {
    const platform::Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  };
  const platform::Vec3 own = node().position(), other = OtherPlayer->position(), finish = Bitis->position();
  const float ownToFinish = dist(own, finish), otherToFinish = dist(other, finish);
  // The straight line between the riders, not the difference of their distances to the finish.
  // With 30 m left against 42.9 m on a straight track, the text is "1st :12.m" in green.
  const long gap = static_cast<long>(dist(own, other));  // truncation toward zero
  auto* t = te->getComponent<platform::UIText>();
  if (!t) return;
  // An exact tie takes the second branch.
  if (ownToFinish < otherToFinish) {
    t->text = "1st :" + std::to_string(gap) + ".m";
    t->color = platform::Color{0, 1, 0, 1};
  } else {
    t->text = "2st :" + std::to_string(gap) + ".m";
    t->color = platform::Color{1, 0, 0, 1};
  }
}

void multiMesafe::dump(nlohmann::json& out) const {
  if (te)
    if (auto* t = te->getComponent<platform::UIText>()) out["te"] = t->text;
}

// ---- buttons -------------------------------------------------------------------------------

void multiplayerr::onTap() {
  playOwnSound(node());
  if (level::MenuViews* v = level::MenuViews::ofMainCamera(engine())) v->setViews(false, true, false, false);
}

void quickMatch::onTap() {
  playOwnSound(node());
  if (CokOyuncu) CokOyuncu->EsBul();
}
void playWitfFriends::onTap() {
  playOwnSound(node());
  if (CokOyuncu) CokOyuncu->PlaywithFriend();
}
void invations::onTap() {
  playOwnSound(node());
  if (CokOyuncu) CokOyuncu->CheckInvitation();
}
void SkorTahtasiControl::onTap() {
  playOwnSound(node());
  if (CokOyuncu) CokOyuncu->SkorTahtasınıGöster();
}
void BackMultiControl::onTap() {
  playOwnSound(node());
  if (CokOyuncu) CokOyuncu->BackMulti();
}

void DavetEtControl::onTap() {
  playOwnSound(node());
  if (CokOyuncu) CokOyuncu->DavetEt();
}
void RedEtControl::onTap() {
  playOwnSound(node());
  if (CokOyuncu) CokOyuncu->RedEt();
}
void KabulEtControl::onTap() {
  playOwnSound(node());
  if (CokOyuncu) CokOyuncu->KabulEt();
}
void CikisYapControl::onTap() {
  playOwnSound(node());
  if (CokOyuncu) CokOyuncu->CikisYap();
}
void AddFriendControl::onTap() {
  playOwnSound(node());
  if (platform::GameServices* g = engine().services().games) g->ShowAddFriendUI();
}

// Polls the manager each frame, so an invitation that is stored or cleared shows up here without a
// notification.
void InvitationNotice::update() {
  const bool waiting = CokOyuncu && CokOyuncu->mIncomingInvitation.has_value();
  if (shown && shown->activeSelf() != waiting) shown->setActive(waiting);
  // Past this point the manager is set and holds an invitation, which the dereference below relies
  // on.
  if (!waiting || !from) return;
  if (auto* t = from->getComponent<platform::Text3D>()) {
    const std::string& text = CokOyuncu->mIncomingInvitation->Inviter.DisplayName;
    if (t->text != text) t->text = text;
  }
}

}  // namespace online
