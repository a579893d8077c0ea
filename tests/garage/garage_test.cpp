// The wallet displays, the buy button and the rider and colour arrows.

#include <gtest/gtest.h>

#include "garage/rider_choice.h"
#include "garage/wallet.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/text/text3d.h"
#include "platform/ui/ui_text.h"
#include "playerdata/pref_keys.h"
#include "scenes/bicycle.h"
#include "scenes/bike_colours.h"
#include "support/menu_world.h"

namespace {

using platform::Color;
using platform::Node;
using testsupport::MenuWorld;
namespace keys = playerdata::keys;

// Three riders with two slots each (jersey, skin), and a body of three parts over them.
struct Riders {
  // The index is the rider's number, the same one the stored choice, the arrows' deger and the
  // price list use.
  std::vector<garage::RiderMaterial> mat;
  Riders() {
    // Rider r gets red 0.1 * r in slot 0 and green 0.1 * r in slot 1, so rider 2 holds (0.2, 0, 0)
    // and (0, 0.2, 0). Each material is an object of its own, which is what worn() relies on.
    for (int r = 0; r < 3; ++r)
      mat.push_back({{std::make_shared<platform::Material>("standard", Color(0.1f * float(r), 0, 0, 1)),
                      std::make_shared<platform::Material>("standard", Color(0, 0.1f * float(r), 0, 1))}});
  }
  // The rider whose slot `slot` a renderer wears, or -1.
  int worn(Node* part, int slot) const {
    // The match is on the material object, not its colour: a copy with the same colour would count
    // as worn by nobody.
    auto& m = part->getComponentInChildren<platform::MeshRenderer>(true)->sharedMaterial();
    // Only the asked slot is searched, so a part wearing a rider's other slot gives -1 too, and a
    // mix-up of jersey and skin fails the test.
    for (size_t r = 0; r < mat.size(); ++r)
      if (mat[r].slots[size_t(slot)] == m) return int(r);
    return -1;
  }
};

// The renderer sits on a child, not on the returned node, so code that dresses a part has to look
// below the node it is given.
Node& bodyPart(platform::Scene& s, const char* name, const std::shared_ptr<platform::Material>& m) {
  Node& part = s.createRoot(name);
  part.addChild("mesh").addComponent<platform::MeshRenderer>(platform::Mesh::box(), m);
  return part;
}

// The garage: the rider model (a jersey part and a skin part), the two rider arrows, the two
// colour arrows, both price tags and the two buy buttons.
struct Garage {
  // Held by reference: the world must outlive this object.
  MenuWorld& w;
  Riders riders;
  // Both colour arrows hold this one material, so a tap on either is visible here without looking
  // at a renderer.
  std::shared_ptr<platform::Material> bikeMat = std::make_shared<platform::Material>("standard");
  std::vector<Color> colours = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
  // These pointers are filled while the scene loads and refer to objects in that scene; nothing
  // here owns them.
  garage::adamSec *riderNext, *riderPrev;
  garage::PisikletSec *colourNext, *colourPrev;
  garage::AdamAl *buyRider, *buyColour;
  Node *jersey, *skin, *riderTag, *riderPrice, *colourTag, *colourPrice;

  // Store values must be set before constructing: the frame at the end already applies the rider
  // and colour in use, so a later write to the store would not be what the arrows started from.
  explicit Garage(MenuWorld& world) : w(world) {
    w.load([&](platform::Scene& s) {
      // Both parts start as rider 0, so any other rider seen on them was put on by the garage
      // code.
      jersey = &bodyPart(s, "jersey", riders.mat[0].slots[0]);
      skin = &bodyPart(s, "skin", riders.mat[0].slots[1]);
      riderTag = &s.createRoot("riderTag");
      riderPrice = &riderTag->addChild("price");
      riderPrice->addComponent<platform::Text3D>();
      colourTag = &s.createRoot("colourTag");
      colourPrice = &colourTag->addChild("price");
      colourPrice->addComponent<platform::Text3D>();
      Node& br = s.createRoot("AdamAl.adam");
      buyRider = &br.addComponent<garage::AdamAl>();
      buyRider->Dollar = riderTag;
      Node& bc = s.createRoot("AdamAl.renk");
      buyColour = &bc.addComponent<garage::AdamAl>();
      // This flag makes the button sell colours; the rider button keeps the default.
      buyColour->BisikletRengi = true;
      buyColour->Dollar = colourTag;
      Node &rn = s.createRoot("adamSec.sag"), &rp = s.createRoot("adamSec.sol");
      riderNext = &rn.addComponent<garage::adamSec>();
      riderPrev = &rp.addComponent<garage::adamSec>();
      // An arrow steps forward unless this is cleared.
      riderPrev->sag = false;
      for (auto* a : {riderNext, riderPrev}) {
        // Both arrows get the same lists, read by the same index: rider 2 is mat[2] at price
        // Para[2], 500.
        a->mat = riders.mat;
        a->Adam = {jersey, skin};
        a->Para = {0, 300, 500};
        a->ParaText = riderPrice;
        a->SatinAlButton = &br;
      }
      // Each arrow knows the other's node so that a tap moves both to the same index; otherwise
      // the untapped one would next step from an old position.
      riderNext->diger = &rp;
      riderPrev->diger = &rn;
      Node &cn = s.createRoot("PisikletSec.sag"), &cp = s.createRoot("PisikletSec.sol");
      colourNext = &cn.addComponent<garage::PisikletSec>();
      colourPrev = &cp.addComponent<garage::PisikletSec>();
      colourPrev->sag = false;
      for (auto* a : {colourNext, colourPrev}) {
        a->col = colours;
        a->mat = bikeMat;
        a->text = colourPrice;
        // One price per entry of colours, so the last colour, index 3, costs 120.
        a->Para = {0, 50, 80, 120};
        a->SatinAlButton = &bc;
      }
      colourNext->Diger = &cp;
      colourPrev->Diger = &cn;
    });
    // Tests read deger, the prices and the worn materials right after construction, and this frame
    // is what sets them from the store.
    w.frames(1);
  }
};

}  // namespace

TEST(Wallet, DisplaysFollowTheStoreEveryFrame) {
  MenuWorld w;
  w.prefs().setInt(keys::money, 250);
  w.prefs().setInt(keys::icecek, 2);
  Node *a = nullptr, *b = nullptr, *c = nullptr;
  w.load([&](platform::Scene& s) {
    a = &s.createRoot("monney");
    a->addComponent<platform::UIText>();
    a->addComponent<garage::monney>();
    b = &s.createRoot("money");
    b->addComponent<platform::Text3D>();
    b->addComponent<garage::money>();
    c = &s.createRoot("drinks");
    c->addComponent<platform::UIText>();
    // With this cleared the component shows the drink count with an "x" before it, instead of the
    // money.
    c->addComponent<garage::money>().iccek = false;
  });
  w.frames(1);
  EXPECT_EQ(a->getComponent<platform::UIText>()->text, "250");
  EXPECT_EQ(b->getComponent<platform::Text3D>()->text, "250");
  EXPECT_EQ(c->getComponent<platform::UIText>()->text, "x2");
  // The store changes after the displays have started, so the new text can only come from reading
  // it again.
  w.prefs().setInt(keys::money, 371);
  w.frames(1);
  EXPECT_EQ(a->getComponent<platform::UIText>()->text, "371");
}

TEST(Wallet, BuyButtonRules) {
  // The state of the store before one tap on the button, and what it and the price tag must be
  // afterwards.
  struct Case {
    const char* what;
    bool colour;
    int index, price, balance;
    bool ownedBefore;
    int balanceAfter, inUse;
    bool ownedAfter, tagShown;
  };
  // A purchase needs a balance strictly above the price: 100 for 100 is refused, 101 leaves 1, and
  // even a free item is refused at 0. An owned item is selected whatever the balance, and only a
  // purchase hides the tag.
  const Case cases[] = {
      {"equal is not enough", false, 1, 100, 100, false, 100, 0, false, true},
      {"one more buys", false, 1, 100, 101, false, 1, 1, true, false},
      {"owned is selected for nothing", false, 2, 500, 0, true, 0, 2, true, true},
      {"owned with money: selected, not paid again", true, 2, 80, 1000, true, 1000, 2, true, true},
      {"free colour with 1", true, 3, 0, 1, false, 1, 3, true, false},
      {"free colour with 0", true, 3, 0, 0, false, 0, 0, false, true},
      {"the default is owned without a key", false, 0, 0, 0, false, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each case, so no key written by one tap reaches the next.
    MenuWorld w;
    w.prefs().setInt(keys::money, c.balance);
    // Ownership has a key for each item, while the item in use is one number for riders and
    // another for colours.
    const std::string own = c.colour ? keys::bisikletRenk(c.index) : keys::adam(c.index);
    const std::string_view use = c.colour ? keys::secilenRenk : keys::acilanAdam;
    // Not owned means no key at all. The last case also writes none, yet expects item 0 to count
    // as owned.
    if (c.ownedBefore) w.prefs().setInt(own, 1);
    garage::AdamAl* buy = nullptr;
    Node* tag = nullptr;
    w.load([&](platform::Scene& s) {
      tag = &s.createRoot("tag");
      buy = &s.createRoot("AdamAl").addComponent<garage::AdamAl>();
      buy->BisikletRengi = c.colour;
      buy->Dollar = tag;
    });
    // There are no arrows in this scene, so the test hands over the index and price that a tap on
    // an arrow would.
    buy->deger = c.index;
    buy->Para = c.price;
    buy->onTap();
    EXPECT_EQ(w.prefs().getInt(keys::money), c.balanceAfter);
    EXPECT_EQ(w.prefs().getInt(use), c.inUse);
    EXPECT_EQ(garage::owned(w.prefs(), c.colour, c.index), c.ownedAfter);
    EXPECT_EQ(tag->activeSelf(), c.tagShown);
  }
}

TEST(Garage, RiderArrowsWrapPreviewAndHandTheRiderToTheBuyButton) {
  MenuWorld w;
  // Being in use and being owned are separate keys, and browsing may change neither.
  w.prefs().setInt(keys::acilanAdam, 2);
  w.prefs().setInt(keys::adam(2), 1);
  Garage g(w);
  EXPECT_EQ(g.riders.worn(g.jersey, 0), 2) << "the rider in use at scene start";
  EXPECT_EQ(g.riders.worn(g.skin, 1), 2);
  g.riderNext->onTap();  // 2 → 0
  EXPECT_EQ(g.riderNext->deger, 0);
  EXPECT_EQ(g.riderPrev->deger, 0);
  EXPECT_EQ(g.riders.worn(g.jersey, 0), 0);
  EXPECT_FALSE(g.riderTag->activeSelf()) << "the default rider is owned";
  g.riderPrev->onTap();  // 0 → 2
  EXPECT_EQ(g.riderPrev->deger, 2);
  EXPECT_EQ(g.riderNext->deger, 2);
  EXPECT_FALSE(g.riderTag->activeSelf()) << "rider 2 is owned";
  EXPECT_EQ(g.buyRider->deger, 2);
  EXPECT_EQ(g.buyRider->Para, 500);
  // Rider 1 has no ownership key, so the tag comes back with Para[1], while the preview is still
  // put on.
  g.riderPrev->onTap();  // 2 → 1, not owned
  EXPECT_TRUE(g.riderTag->activeSelf());
  EXPECT_EQ(g.riderPrice->getComponent<platform::Text3D>()->text, "300");
  EXPECT_EQ(g.riders.worn(g.skin, 1), 1) << "a preview, owned or not";
  EXPECT_EQ(w.prefs().getInt(keys::acilanAdam), 2) << "browsing selects nothing";

  // One more than rider 1's price of 300, the smallest balance that buys; it leaves 1.
  w.prefs().setInt(keys::money, 301);
  g.buyRider->onTap();
  EXPECT_EQ(w.prefs().getInt(keys::acilanAdam), 1);
  EXPECT_EQ(w.prefs().getInt(keys::money), 1);
  EXPECT_FALSE(g.riderTag->activeSelf());
}

TEST(Garage, ColourArrowsPreviewOnTheSharedMaterialAndTheSceneStartPutsTheColourInUseBack) {
  MenuWorld w;
  w.prefs().setInt(keys::secilenRenk, 1);
  Garage g(w);
  EXPECT_EQ(g.bikeMat->color(), g.colours[1]);
  g.colourPrev->onTap();  // 1 → 0
  EXPECT_EQ(g.bikeMat->color(), g.colours[0]);
  // Stepping back from the first of four colours lands on the last, index 3.
  g.colourPrev->onTap();  // 0 → 3
  EXPECT_EQ(g.colourNext->deger, 3);
  EXPECT_EQ(g.bikeMat->color(), g.colours[3]);
  EXPECT_TRUE(g.colourTag->activeSelf());
  EXPECT_EQ(g.colourPrice->getComponent<platform::Text3D>()->text, "120");
  EXPECT_EQ(g.buyColour->deger, 3);
  EXPECT_EQ(g.buyColour->Para, 120);
  g.colourNext->onTap();  // 3 → 0
  EXPECT_EQ(g.bikeMat->color(), g.colours[0]);
  EXPECT_FALSE(g.colourTag->activeSelf());
  // The second garage has a new material that no arrow has touched, and browsing left the stored
  // colour at 1. Finding colour 1 on it shows that the scene start painted it.
  Garage again(w);
  EXPECT_EQ(again.bikeMat->color(), again.colours[1]);
}

// Before any browsing, both buy buttons hold what the arrows show (the items in use): a tap on
// them keeps the rider and colour in use instead of putting the first ones back.
TEST(Garage, BuyButtonsBeforeBrowsingKeepTheItemsInUse) {
  MenuWorld w;
  w.prefs().setInt(keys::acilanAdam, 2);
  w.prefs().setInt(keys::adam(2), 1);
  w.prefs().setInt(keys::secilenRenk, 1);
  w.prefs().setInt(keys::bisikletRenk(1), 1);
  // Enough for both items, 500 + 50, so a button that charged for them again would show in the
  // balance.
  w.prefs().setInt(keys::money, 1000);
  Garage g(w);
  EXPECT_EQ(g.riderNext->deger, 2);
  EXPECT_EQ(g.colourPrev->deger, 1);
  EXPECT_EQ(g.buyRider->deger, 2);
  EXPECT_EQ(g.buyRider->Para, 500);
  EXPECT_EQ(g.buyColour->deger, 1);
  EXPECT_EQ(g.buyColour->Para, 50);
  g.buyRider->onTap();
  g.buyColour->onTap();
  EXPECT_EQ(w.prefs().getInt(keys::acilanAdam), 2);
  EXPECT_EQ(w.prefs().getInt(keys::secilenRenk), 1);
  EXPECT_EQ(w.prefs().getInt(keys::money), 1000) << "nothing bought";
}

TEST(Garage, LevelRiderAndRagdollWearTheRiderInUse) {
  // The body starts as rider 0 and the ragdoll as rider 1: with 0 in use the ragdoll must change,
  // with 2 both must.
  for (int inUse : {0, 2}) {
    MenuWorld w;
    w.prefs().setInt(keys::acilanAdam, inUse);
    Riders riders;
    Node *body = nullptr, *ragdoll = nullptr;
    w.load([&](platform::Scene& s) {
      body = &bodyPart(s, "body", riders.mat[0].slots[0]);
      auto& m = s.createRoot("rider").addComponent<garage::adamMat>();
      m.mat = riders.mat;
      m.Adam = {body};
      // The part is first in Adam but wears a slot 1 material, and slot 1 is expected afterwards,
      // so its place in the list does not decide the slot.
      ragdoll = &bodyPart(s, "ragdoll", riders.mat[1].slots[1]);
      auto& r = ragdoll->addComponent<garage::adamRagdoll>();
      r.mat = riders.mat;
      r.Adam = {ragdoll};
    });
    // Checked before any frame runs; the level rider gets one frame first.
    EXPECT_EQ(riders.worn(ragdoll, 1), inUse) << "dressed when it is made";
    w.frames(1);
    EXPECT_EQ(riders.worn(body, 0), inUse);
  }
}

// The colour bought in the garage is the colour of the player's bicycle in every level; a
// fixed bicycle (the online opponent's) keeps its own.
TEST(Garage, ThePlayersBicycleWearsTheColourInUse) {
  // Each value also indexes kBikeColours below without a check, so it has to be a valid entry
  // there.
  for (int inUse : {0, 3, 7}) {
    MenuWorld w;
    w.prefs().setInt(keys::secilenRenk, inUse);
    Node *mine = nullptr, *theirs = nullptr;
    w.load([&](platform::Scene& s) {
      mine = &s.createRoot("rigid_bike");
      scenes::buildBicycle(*mine);
      theirs = &s.createRoot("remote_bike");
      scenes::BicycleLook fixed;
      fixed.frame = {0.2f, 0.3f, 0.4f, 1};
      fixed.rider = 1;
      // Passing a look fixes the frame colour; the bicycle built without one takes it from the
      // store.
      scenes::buildBicycle(*theirs, {}, fixed);
    });
    w.frames(1);
    ASSERT_NE(scenes::bicycleFrameMaterial(*mine), nullptr);
    EXPECT_EQ(scenes::bicycleFrameMaterial(*mine)->color(), scenes::kBikeColours[size_t(inUse)]) << inUse;
    EXPECT_EQ(scenes::bicycleFrameMaterial(*theirs)->color(), (platform::Color{0.2f, 0.3f, 0.4f, 1}));
  }
}

TEST(Garage, StepsWrapAtBothEnds) {
  // Each entry is the index, the number of items, forward or not, and the expected index: back
  // from 0 of 6 gives 5. An empty list gives 0, where a plain remainder would divide by zero.
  const std::tuple<int, int, bool, int> steps[] = {{5, 6, true, 0},  {0, 6, false, 5}, {2, 6, true, 3},
                                                   {2, 6, false, 1}, {0, 1, true, 0},  {0, 0, true, 0}};
  for (auto [from, count, next, to] : steps) EXPECT_EQ(garage::stepIndex(from, count, next), to);
}
