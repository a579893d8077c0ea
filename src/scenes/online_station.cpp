/*
 * Fits a station node with the controls for online play: match buttons, leaderboards, a status
 * line, three text rows and a panel that covers the match buttons. Parts the station already has
 * are found by name and kept, and missing basic ones are built from captions and tap boxes. A
 * single manager component then receives the panel, the status line and the rows, while the
 * controls, apart from AddFriend, get a pointer back to it. The node names are therefore the
 * contract between a prepared station and this code.
 */
#include "scenes/online_station.h"

#include <string>

#include "level/level_selection.h"
#include "online/cok_oyuncu_baglanti.h"
#include "online/race_behaviours.h"
#include "platform/audio/audio_source.h"
#include "platform/core/node.h"
#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/text/text3d.h"

namespace scenes {

using namespace platform;

namespace {

constexpr Color kInk{0.95f, 0.96f, 0.92f, 1};
constexpr Color kGold{1.0f, 0.80f, 0.30f, 1};
constexpr Color kPanel{0.05f, 0.07f, 0.12f, 1};

// Looks at direct children only and returns the first match, or null; a deeper node of the same
// name is not found. The parent keeps ownership.
Node* childNamed(Node& parent, const std::string& name) {
  for (const auto& c : parent.children())
    if (c->name == name) return c.get();
  return nullptr;
}

// A 3D caption `em` metres high, 6 cm in front of the board.
Node& caption(Node& parent, const std::string& name, const std::string& s, Vec2 at, float em, Color c,
              TextAnchor anchor = TextAnchor::MiddleCenter) {
  Node& n = parent.addChild(name);
  n.setLocalPosition({at.x, at.y, -0.06f});
  auto& t = n.addComponent<Text3D>();
  t.text = s;
  t.color = c;
  // With em 0.34 this gives 0.2125. The font size is not set here, so the 16 has to agree with the
  // size the text is drawn at.
  t.characterSize = em * 10.0f / 16.0f;  // one font pixel is characterSize / 10 m, 16 px a line
  t.anchor = anchor;
  // Any anchor other than MiddleLeft centres the lines, a right-hand one included.
  t.alignment = anchor == TextAnchor::MiddleLeft ? HAlign::Left : HAlign::Center;
  return n;
}

// A tappable caption: its trigger box is what a tap hits, its sound the click it plays.
Node& tapCaption(Node& parent, const std::string& name, const std::string& s, Vec2 at, Vec2 size, float em) {
  Node& n = caption(parent, name, s, at, em, kInk);
  n.addComponent<BoxCollider>().size = {size.x, size.y, 0.06f};
  n.getComponent<BoxCollider>()->isTrigger = true;
  n.addComponent<AudioSource>().playOnAwake = false;
  return n;
}

// An existing child comes back untouched: the text, place and size in make apply only to a node
// built here. As make is a plain function pointer, the lambdas passed in cannot capture anything
// and must work from the station and the name.
Node& orMake(Node& station, const std::string& name, Node& (*make)(Node&, const std::string&)) {
  if (Node* n = childNamed(station, name)) return *n;
  return make(station, name);
}

// Reuses a behaviour already on the node, so a prepared station does not end up with two of the
// same type answering one tap.
template <class T>
T& behaviourOn(Node& n) {
  if (T* b = n.getComponent<T>()) return *b;
  return n.addComponent<T>();
}

}  // namespace

// Call it once per station: the panel and the manager's node are added without a lookup, so a
// second call would add another pair and point the controls at the new manager.
online::CokOyuncuBaglanti& addOnlineStation(Node& station, level::singleSagsol* pro) {
  Node& quick = orMake(station, "quickMatch", [](Node& s, const std::string& n) -> Node& {
    return tapCaption(s, n, "Quick Match", {0, 1.55f}, {4.4f, 0.6f}, 0.34f);
  });
  Node& friends = orMake(station, "playWitfFriends", [](Node& s, const std::string& n) -> Node& {
    return tapCaption(s, n, "Invite a Friend", {0, 0.85f}, {4.4f, 0.6f}, 0.34f);
  });
  Node& inbox = orMake(station, "invations", [](Node& s, const std::string& n) -> Node& {
    return tapCaption(s, n, "Invitations", {0, 0.15f}, {4.4f, 0.6f}, 0.34f);
  });
  Node& boards = orMake(station, "SkorTahtasi", [](Node& s, const std::string& n) -> Node& {
    return tapCaption(s, n, "Leaderboards", {1.7f, -1.95f}, {2.4f, 0.5f}, 0.26f);
  });
  Node& status = orMake(station, "te", [](Node& s, const std::string& n) -> Node& {
    return caption(s, n, "", {0, -0.45f}, 0.24f, kGold);
  });
  Node* rows[3];
  for (int i = 0; i < 3; ++i)
    rows[i] = &orMake(station, "Sira" + std::to_string(i + 1), [](Node& s, const std::string& n) -> Node& {
      // The row number is read back from the name's last character, since the lambda cannot
      // capture i: Sira1 lies at -0.95, Sira2 at -1.33 and Sira3 at -1.71. This holds for single
      // digits only.
      const float y = -0.95f - 0.38f * float(n.back() - '1');
      return caption(s, n, "", {-2.6f, y}, 0.24f, kInk, TextAnchor::MiddleLeft);
    });

  // The matchmaking panel: a plate over the three buttons while an opponent is searched (the
  // status line below tells it), with the way back on it.
  Node& panel = station.addChild("Panel");
  // Centred on the middle button, the 2.2 m plate spans y from -0.25 to 1.95, which covers the
  // buttons' -0.15 to 1.85 and leaves the status line at -0.45 in view.
  panel.setLocalPosition({0, 0.85f, -0.1f});
  Node& plate = panel.addChild("plate");
  // Puts the plate's front face at z -0.09 in the station's frame, ahead of the button captions at
  // -0.06 and behind the panel's own captions at -0.16.
  plate.setLocalPosition({0, 0, 0.02f});
  auto& cover = plate.addComponent<MeshRenderer>(Mesh::box({4.8f, 2.2f, 0.02f}),
                                                 std::make_shared<Material>(shaders::Unlit, kPanel));
  cover.castShadows = false;
  caption(panel, "searching", "\u2022 \u2022 \u2022", {0, 0.45f}, 0.4f, kGold);
  Node& back = tapCaption(panel, "BackMulti", "\u2715", {0, -0.45f}, {1.0f, 0.6f}, 0.42f);

  Node& managerNode = station.addChild("CokOyuncuBaglanti");
  auto& manager = managerNode.addComponent<online::CokOyuncuBaglanti>();
  manager.Panel = &panel;
  manager.te = &status;
  manager.Sira1 = rows[0];
  manager.Sira2 = rows[1];
  manager.Sira3 = rows[2];
  manager.pro = pro;
  behaviourOn<online::quickMatch>(quick).CokOyuncu = &manager;
  behaviourOn<online::playWitfFriends>(friends).CokOyuncu = &manager;
  behaviourOn<online::invations>(inbox).CokOyuncu = &manager;
  behaviourOn<online::SkorTahtasiControl>(boards).CokOyuncu = &manager;
  back.addComponent<online::BackMultiControl>().CokOyuncu = &manager;
  // The board's further controls, where it has them.
  if (Node* n = childNamed(station, "DavetEt")) behaviourOn<online::DavetEtControl>(*n).CokOyuncu = &manager;
  if (Node* n = childNamed(station, "AddFriend")) behaviourOn<online::AddFriendControl>(*n);  // the services' own screen
  if (Node* n = childNamed(station, "CikisYap")) behaviourOn<online::CikisYapControl>(*n).CokOyuncu = &manager;
  if (Node* invitation = childNamed(station, "Invitation")) {
    // The notice sits on the station rather than on the invitation, which is switched off below.
    auto& notice = behaviourOn<online::InvitationNotice>(station);
    notice.CokOyuncu = &manager;
    notice.shown = invitation;
    // Stays null when the invitation has no such child.
    notice.from = childNamed(*invitation, "from");
    if (Node* n = childNamed(*invitation, "RedEt")) behaviourOn<online::RedEtControl>(*n).CokOyuncu = &manager;
    if (Node* n = childNamed(*invitation, "KabulEt")) behaviourOn<online::KabulEtControl>(*n).CokOyuncu = &manager;
    invitation->setActive(false);
  }
  panel.setActive(false);
  return manager;
}

}  // namespace scenes
