// Level selection: the menu's arrows and buy lock, and the level-end panel's chooser.

#include <gtest/gtest.h>

#include "level/basla.h"
#include "level/level_selection.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/text/text3d.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/ui_text.h"
#include "playerdata/pref_keys.h"
#include "support/menu_world.h"

namespace {

using level::Weather;
using platform::Node;
using testsupport::MenuWorld;
namespace keys = playerdata::keys;

// Level indices run from 0 to 20, while the counter text and the unlock keys count from 1: index 2
// is shown as "3/21" and unlocked by keys::level(3).
constexpr int kLevels = 21;

std::string text3d(Node* n) { return n->getComponent<platform::Text3D>()->text; }

// The single-player station: the start button with its preview, two arrows, the price tag, the
// lock with its buy component, the counter and the weather signs.
struct Station {
  MenuWorld& w;
  level::singleSagsol *right, *left;
  level::Basla* start;
  level::satinAl* buy;
  Node *tag, *lock, *pro, *signs[4];
  // One separate material for each level, so that preview() can tell from the pointer alone which
  // level is shown.
  std::vector<std::shared_ptr<platform::Material>> previews;

  explicit Station(MenuWorld& world) : w(world) {
    // Has to come before the load, because the builder puts previews[0] on the button and hands
    // the whole list to both arrows.
    for (int i = 0; i < kLevels; ++i) previews.push_back(std::make_shared<platform::Material>("standard"));
    w.load([&](platform::Scene& s) {
      Node& b = s.createRoot("Basla");
      b.addComponent<platform::MeshRenderer>(platform::Mesh::box({1, 1, 1}), previews[0]);
      start = &b.addComponent<level::Basla>();
      tag = &s.createRoot("LevelPara");
      // The price text must stay the first child of the tag, since the tests read it through
      // child(0).
      tag->addChild("price").addComponent<platform::Text3D>().text = "0";
      tag->setActive(false);
      lock = &s.createRoot("satinAl");
      buy = &lock->addComponent<level::satinAl>();
      lock->setActive(false);
      start->Lock = lock;
      pro = &s.createRoot("pro");
      pro->addComponent<platform::Text3D>().text = "1/21";
      const char* names[] = {"Gunesli", "Yagmurlu", "Karli", "Gace"};
      for (int i = 0; i < 4; ++i) signs[i] = &s.createRoot(names[i]);
      Node& r = s.createRoot("singleSagsol.sag");
      Node& l = s.createRoot("singleSagsol.sol");
      right = &r.addComponent<level::singleSagsol>();
      left = &l.addComponent<level::singleSagsol>();
      // Only the right arrow gets this flag; it is what makes one component step forward and the
      // other back.
      right->sag = true;
      for (auto* a : {right, left}) {
        a->Sİngle = &b;
        a->leveller = previews;
        // The price is 100 + 10 * index, so level 2 costs 110 and level 3 costs 120.
        for (int i = 0; i < kLevels; ++i) a->paralar.push_back(100 + 10 * i);
        a->LevelPara = tag;
        a->pro = pro;
        a->Lock = lock;
        // Fixes the order the tests rely on: signs[0] is sunny, 1 rain, 2 snow and 3 night.
        a->Gunesli = signs[0], a->Yagmurlu = signs[1], a->Karli = signs[2], a->Gace = signs[3];
      }
      // Each arrow knows the other, which lets a tap on one carry the new index over to both. If
      // the link were missing, the other arrow would continue from an old level.
      right->Diger = &l;
      left->Diger = &r;
    });
  }
  std::string preview() const {
    auto& mat = start->node().getComponent<platform::MeshRenderer>()->sharedMaterial();
    // Compares shared pointers, not contents, as the materials are all made alike. A material from
    // outside the list gives "?", which matches no expected index.
    for (size_t i = 0; i < previews.size(); ++i)
      if (previews[i] == mat) return std::to_string(i);
    return "?";
  }
};

}  // namespace

TEST(LevelSelection, WeatherSignOfEveryLevel) {
  const Weather table[kLevels] = {
      Weather::Sunny, Weather::Sunny, Weather::Night, Weather::Rain,  Weather::Snow,  Weather::Snow,  Weather::Snow,
      Weather::Night, Weather::Night, Weather::Night, Weather::Rain,  Weather::Sunny, Weather::Sunny, Weather::Rain,
      Weather::Night, Weather::Rain,  Weather::Night, Weather::Night, Weather::Snow,  Weather::Sunny, Weather::Sunny};
  for (int i = 0; i < kLevels; ++i) EXPECT_EQ(level::weatherOfLevel(i), table[i]) << "index " << i;
  // Indices on either side of the table, including the first one past its end, have to give None
  // rather than wrap or read outside it.
  for (int i : {21, 22, 100, -1}) EXPECT_EQ(level::weatherOfLevel(i), Weather::None) << i;
}

TEST(LevelSelection, ArrowsWrapAndKeepBothArrowsAndTheStartButtonOnOneLevel) {
  MenuWorld w;
  w.prefs().setInt(keys::level(1), 1);
  Station st(w);
  st.left->onTap();  // from level 1 back to the last
  EXPECT_EQ(st.left->sayi, 20);
  EXPECT_EQ(st.right->sayi, 20) << "the other arrow continues from the same level";
  EXPECT_EQ(st.start->Level, 20);
  EXPECT_EQ(text3d(st.pro), "21/21");
  EXPECT_EQ(st.preview(), "20");
  st.right->onTap();  // from the last to level 1
  EXPECT_EQ(st.right->sayi, 0);
  EXPECT_EQ(st.left->sayi, 0);
  EXPECT_EQ(text3d(st.pro), "1/21");
  st.right->onTap();
  st.right->onTap();
  EXPECT_EQ(st.start->Level, 2);
  EXPECT_EQ(text3d(st.pro), "3/21");
  EXPECT_EQ(st.preview(), "2");
  // Level 3 is a night level; level 4 rain; level 5 snow.
  EXPECT_TRUE(st.signs[3]->activeSelf());
  EXPECT_FALSE(st.signs[0]->activeSelf() || st.signs[1]->activeSelf() || st.signs[2]->activeSelf());
  st.right->onTap();
  EXPECT_TRUE(st.signs[1]->activeSelf());
  EXPECT_FALSE(st.signs[3]->activeSelf());
  st.right->onTap();
  EXPECT_TRUE(st.signs[2]->activeSelf());
}

TEST(LevelSelection, LockAndPriceFollowTheUnlockKeyButTheFirstLevelIsAlwaysOpen) {
  MenuWorld w;
  // With only level 3 unlocked, the three stops cover a locked level, a bought one and the first
  // level, which opens without a key.
  w.prefs().setInt(keys::level(3), 1);  // level 1's key absent on purpose
  Station st(w);
  st.right->onTap();  // level 2: locked
  EXPECT_TRUE(st.lock->activeSelf());
  EXPECT_TRUE(st.tag->activeSelf());
  EXPECT_EQ(text3d(st.tag->child(0)), "110");
  EXPECT_EQ(st.buy->a, 1);
  EXPECT_EQ(st.buy->money, 110);
  st.right->onTap();  // level 3: bought before
  EXPECT_FALSE(st.lock->activeSelf());
  EXPECT_FALSE(st.tag->activeSelf());
  // The previous text was "110", so this also proves that the tap rewrote the text of an inactive
  // tag.
  EXPECT_EQ(text3d(st.tag->child(0)), "120") << "the price text is set while hidden too";
  st.left->onTap();
  st.left->onTap();  // level 1 with no unlock key
  EXPECT_FALSE(st.lock->activeSelf());
  EXPECT_FALSE(st.tag->activeSelf());
}

TEST(LevelSelection, BuyingAtTheArrowsTakesABalanceEqualToThePrice) {
  struct Case {
    int balance;
    bool bought;
    int left;
  };
  // The price at level 2 is 110. A balance of 110 buys and leaves 0, and 111 leaves 1; 109 and 0
  // are refused and stay unchanged.
  for (Case c : {Case{110, true, 0}, Case{111, true, 1}, Case{109, false, 109}, Case{0, false, 0}}) {
    SCOPED_TRACE(c.balance);
    MenuWorld w;
    w.prefs().setInt(keys::money, c.balance);
    Station st(w);
    st.right->onTap();  // level 2, 110
    st.buy->onTap();
    EXPECT_EQ(w.prefs().getInt(keys::level(2)), c.bought ? 1 : 0);
    EXPECT_EQ(w.prefs().getInt(keys::money), c.left);
    // The lock goes at the purchase itself, with no arrow tap in between, unlike the price tag.
    EXPECT_EQ(st.lock->activeSelf(), !c.bought);
    EXPECT_TRUE(st.tag->activeSelf()) << "the price tag stays until the next arrow tap";
    // Stepping to level 3 and back makes the arrows read the unlock key of level 2 again, which
    // hides the tag if the purchase was stored.
    st.right->onTap();
    st.left->onTap();
    EXPECT_EQ(st.tag->activeSelf(), !c.bought);
  }
}

namespace {

// The level-end panel: its chooser on the lock overlay, the preview, counter and price texts.
struct Panel {
  MenuWorld& w;
  level::levelSon* son;
  Node *overlay, *preview, *counter, *dollar;
  std::vector<std::shared_ptr<const platform::Image>> images;
  // Indexed by build index 1 to 21, so it needs one slot more than there are levels; slot 0 stays
  // unused.
  int levelsBuilt[kLevels + 1] = {};

  explicit Panel(MenuWorld& world) : w(world) {
    // The images are empty, but each is its own object, so a test can recognise the shown one by
    // comparing pointers.
    for (int i = 0; i < kLevels; ++i) images.push_back(std::make_shared<platform::Image>());
    // Every level the chooser could load gets a scene, so a load of the wrong level has somewhere
    // to go and leaves a count of its own. The builders write through this, so the Panel must not
    // move.
    for (int scene = 1; scene <= kLevels; ++scene)
      w.engine.scenes().registerScene(scene, "level", [this, scene](platform::Scene&) { ++levelsBuilt[scene]; });
    w.load([&](platform::Scene& s) {
      preview = &s.createRoot("Tiklanacak");
      preview->addComponent<platform::RawImage>();
      counter = &s.createRoot("text");
      counter->addComponent<platform::UIText>();
      dollar = &s.createRoot("dollar");
      dollar->addComponent<platform::UIText>();
      overlay = &s.createRoot("levelSon");
      // The chooser sits on the very node it shows and hides: at an unlocked level its own node is
      // inactive. The tests call its methods directly, and these have to work in that state too.
      son = &overlay->addComponent<level::levelSon>();
      son->image = images;
      son->Tiklanacak = preview;
      son->text = counter;
      son->dollar = dollar;
      // The price is 200 + index, a different scale from the Station's, so index 20 shows "220".
      for (int i = 0; i < kLevels; ++i) son->leveldeger.push_back(200 + i);
    });
  }
  std::string uiText(Node* n) const { return n->getComponent<platform::UIText>()->text; }
};

}  // namespace

TEST(LevelSelection, LevelEndPanelWrapsAndShowsTheLockWithoutAFirstLevelException) {
  MenuWorld w;
  Panel p(w);
  // The chooser starts at index 0, so one step back has to wrap to 20.
  p.son->Sol();
  EXPECT_EQ(p.son->deger, 20);
  EXPECT_EQ(p.uiText(p.counter), "21/21");
  EXPECT_EQ(p.uiText(p.dollar), "220");
  EXPECT_EQ(p.preview->getComponent<platform::RawImage>()->texture, p.images[20]);
  EXPECT_TRUE(p.overlay->activeSelf());
  p.son->Sag();
  EXPECT_EQ(p.son->deger, 0);
  EXPECT_TRUE(p.overlay->activeSelf()) << "level 1 without its unlock key shows locked here";
  // Written after the panel was built: the next step must read the preferences at that moment, not
  // a copy taken at load.
  w.prefs().setInt(keys::level(2), 1);
  p.son->Sag();
  EXPECT_FALSE(p.overlay->activeSelf());
  EXPECT_EQ(p.uiText(p.counter), "2/21");
}

TEST(LevelSelection, BuyingOnTheLevelEndPanelNeedsMoreThanThePrice) {
  // The price of level 1 is 200 here. A balance of 201 buys and leaves 1, while exactly 200 is
  // refused, in contrast to the menu's lock, where an equal balance is enough.
  for (auto [balance, bought] : {std::pair{201, true}, {200, false}, {199, false}}) {
    SCOPED_TRACE(balance);
    MenuWorld w;
    w.prefs().setInt(keys::money, balance);
    Panel p(w);
    p.son->Sag();  // level 2, 201
    p.son->Sol();  // level 1, 200
    // Level 1 can be bought at all because this panel treats it as locked while its key is absent.
    p.son->KilitAc();
    EXPECT_EQ(w.prefs().getInt(keys::level(1)), bought ? 1 : 0);
    EXPECT_EQ(w.prefs().getInt(keys::money), bought ? balance - 200 : balance);
    EXPECT_EQ(p.overlay->activeSelf(), !bought);
  }
}

TEST(LevelSelection, LevelEndPanelLoadsAnUnlockedLevelOnce) {
  MenuWorld w;
  Panel p(w);
  p.son->Sag();  // level 2, locked
  p.son->Yukle();
  w.frames(1);
  EXPECT_EQ(p.levelsBuilt[2], 0) << "a locked level does not load";
  w.prefs().setInt(keys::level(2), 1);
  // The key was set while level 2 was already showing, so stepping away and back lets the panel
  // evaluate that level again with the key present.
  p.son->Sol();
  p.son->Sag();
  w.prefs().setInt(keys::check, 1);  // reached in the run that just ended
  p.son->Yukle();
  // The second call arrives before the frame that carries out the load; once is already false by
  // then, so only one load may follow.
  p.son->Yukle();
  EXPECT_FALSE(p.son->once);
  EXPECT_EQ(w.prefs().getInt(keys::check), 0) << "the next level starts at its start";
  w.frames(2);
  EXPECT_EQ(p.levelsBuilt[2], 1);
  EXPECT_EQ(w.engine.scenes().activeSceneIndex(), 2);
}

TEST(LevelSelection, SinglePlayerButtonResetsTheCheckpointAndTheNoticeClockOnlyAtLaunch) {
  MenuWorld w;
  w.prefs().setInt(keys::check, 4);
  w.prefs().setFloat(keys::olum, 30);
  // The same builder serves both loads, so the second one creates a new component. Whatever
  // remembers that the launch has already happened must therefore outlive the scene.
  auto menu = [](platform::Scene& s) { s.createRoot("Singleplayerr").addComponent<level::Singleplayerr>(); };
  w.load(menu);
  EXPECT_EQ(w.prefs().getInt(keys::check), 0);
  EXPECT_EQ(w.prefs().getFloat(keys::olum), 0.0f);
  w.frames(3);
  // Both values are made nonzero again, so that the second load shows which of them it clears: the
  // checkpoint goes to 0 and the 12 stays.
  w.prefs().setInt(keys::check, 2);
  w.prefs().setFloat(keys::olum, 12);
  w.load(menu);
  EXPECT_EQ(w.prefs().getInt(keys::check), 0);
  EXPECT_EQ(w.prefs().getFloat(keys::olum), 12.0f) << "back in the menu later in the launch";
}
