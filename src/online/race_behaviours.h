#pragma once
// The race-scene behaviours of the message protocol: the sender on the local rider
// (CokOyuncuHareket), the finish trigger (bitisyolla), the opponent's name label
// (MPIkinciOyuncu) and the lead display (multiMesafe); and the online panel's tap buttons.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {
class Node;
}

namespace online {

class CokOyuncuBaglanti;

// The sender, on the local rider's root; its first child is the rider's moving body. The
// pose (position, then rotation) goes once per physics step, 50 times a second of game time
// whatever the frame rate: the body moves only in physics steps, and a 240 Hz display would
// otherwise send five times what the opponent can use.
class CokOyuncuHareket : public platform::Behaviour {
 public:
  std::vector<uint8_t> GonderilicekVeriler;  // the last message built
  std::vector<uint8_t> VeriListesi;          // the reused buffer each message is built in

  void start() override;
  void fixedUpdate() override;
  void Baslat(float PosizyonX, float PosizyonY, float PosizyonZ);
  void Bitti(float PosizyonX, float PosizyonY, float PosizyonZ);
  void BittiYolla();
  void KonumGonder(float PosizyonX, float PosizyonY, float PosizyonZ);
  void RotasyonGonder(float RostasyonX, float RostasyonY, float RostasyonZ);
  const char* typeName() const override { return "CokOyuncuHareket"; }

 private:
  void build(uint8_t type, float a, float b, float c, bool reliable);
};

// The finish trigger of the race: the first contact sends the finish message.
class bitisyolla : public platform::Behaviour {
 public:
  bool once = true;
  platform::Ref<CokOyuncuHareket> cokoyuncu;
  void onTriggerEnter(platform::Collider& other) override;
  const char* typeName() const override { return "bitisyolla"; }
  void dump(nlohmann::json& out) const override;
};

// The opponent's name label; moves its rigid body to yeniKonum when it changed.
class MPIkinciOyuncu : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> kim;  // Text3D with the opponent's name
  platform::Vec3 yeniKonum, eskiKonum, gelenKonum;
  void start() override;
  void fixedUpdate() override;
  const char* typeName() const override { return "MPIkinciOyuncu"; }
};

// The lead display: "1st :" or "2st :", the gap in whole metres and ".m".
class multiMesafe : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> OtherPlayer;
  platform::Ref<platform::Node> Bitis;
  platform::Ref<platform::Node> te;  // UIText
  void lateUpdate() override;
  const char* typeName() const override { return "multiMesafe"; }
  void dump(nlohmann::json& out) const override;
};

// The main menu's online button: the camera moves to the online panel.
class multiplayerr : public platform::Behaviour {
 public:
  void onTap() override;
  const char* typeName() const override { return "multiplayerr"; }
};

// Tap buttons of the online panel; each plays its own object's sound first.
class quickMatch : public platform::Behaviour {
 public:
  platform::Ref<CokOyuncuBaglanti> CokOyuncu;
  void onTap() override;
  const char* typeName() const override { return "quickMatch"; }
};
class playWitfFriends : public platform::Behaviour {
 public:
  platform::Ref<CokOyuncuBaglanti> CokOyuncu;
  void onTap() override;
  const char* typeName() const override { return "playWitfFriends"; }
};
class invations : public platform::Behaviour {
 public:
  platform::Ref<CokOyuncuBaglanti> CokOyuncu;
  void onTap() override;
  const char* typeName() const override { return "invations"; }
};
// The online board's leaderboards button: the services' leaderboard screen.
class SkorTahtasiControl : public platform::Behaviour {
 public:
  platform::Ref<CokOyuncuBaglanti> CokOyuncu;
  void onTap() override;
  const char* typeName() const override { return "SkorTahtasiControl"; }
};
// The matchmaking panel's way back: BackMulti on the manager.
class BackMultiControl : public platform::Behaviour {
 public:
  platform::Ref<CokOyuncuBaglanti> CokOyuncu;
  void onTap() override;
  const char* typeName() const override { return "BackMultiControl"; }
};
// The board's further controls, each calling one operation of the scene manager after its
// own sound: the invite screen for one to three opponents (DavetEt), declining the stored
// invitation (RedEt), the leaderboard screen (KabulEt), signing out (CikisYap); and the
// services' add-a-friend screen.
class DavetEtControl : public platform::Behaviour {
 public:
  CokOyuncuBaglanti* CokOyuncu = nullptr;
  void onTap() override;
  const char* typeName() const override { return "DavetEtControl"; }
};
class RedEtControl : public platform::Behaviour {
 public:
  CokOyuncuBaglanti* CokOyuncu = nullptr;
  void onTap() override;
  const char* typeName() const override { return "RedEtControl"; }
};
class KabulEtControl : public platform::Behaviour {
 public:
  CokOyuncuBaglanti* CokOyuncu = nullptr;
  void onTap() override;
  const char* typeName() const override { return "KabulEtControl"; }
};
class CikisYapControl : public platform::Behaviour {
 public:
  CokOyuncuBaglanti* CokOyuncu = nullptr;
  void onTap() override;
  const char* typeName() const override { return "CikisYapControl"; }
};
class AddFriendControl : public platform::Behaviour {
 public:
  void onTap() override;
  const char* typeName() const override { return "AddFriendControl"; }
};

// The invitation notice, on the online board: `shown` is active while the manager holds an
// invitation, its 3D text `from` naming the inviter.
class InvitationNotice : public platform::Behaviour {
 public:
  CokOyuncuBaglanti* CokOyuncu = nullptr;
  platform::Node* shown = nullptr;  // the group shown while an invitation waits
  platform::Node* from = nullptr;   // Text3D: the inviter's display name
  void update() override;
  const char* typeName() const override { return "InvitationNotice"; }
};


}  // namespace online
