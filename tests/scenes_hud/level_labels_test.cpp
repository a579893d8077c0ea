// The words of a level's screens and of the race track in each interface language: every
// label the two loaders of a level bind shows its entry's text from the shipped asset, and
// that text fits the label's box on one line or wrapped, with a glyph for every character.
// Also the race's outcome on the end panels and the checkpoint notice's two buttons.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "level/finish.h"
#include "online/online_world.h"
#include "platform/core/node.h"
#include "platform/physics/collider.h"
#include "platform/resources/resources.h"
#include "platform/resources/string_table.h"
#include "platform/text/font_system.h"
#include "platform/ui/pressable_control.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_text.h"
#include "playerdata/first_launch.h"
#include "playerdata/item.h"
#include "playerdata/item_loader.h"
#include "playerdata/pref_keys.h"
#include "scenes/level_labels.h"
#include "scenes/level_scene.h"

namespace {

using platform::Node;
using playerdata::Item;

// Read on each call. Without the variable the path is relative, so it then depends on the
// directory the tests run from.
const char* assetDir() {
  const char* dir = std::getenv("TRELVAN_ASSET_DIR");
  return dir ? dir : "assets";
}

// A level (scene 1) or the race track (scene 22) in the language `dil`.
struct Screens {
  // Built in this order: `canvas` starts null and is set only after the scene is loaded, and `at`
  // copes with it staying null.
  onlinetest::OnlineWorld world;
  platform::Resources resources{{assetDir()}};
  Node* canvas = nullptr;

  // The order matters. The resources are in place before the scene is built, and the language is
  // written after the first-launch block, so the value chosen here is the last one stored when the
  // loaders run.
  Screens(int dil, bool raceTrack) {
    world.engine.services().resources = &resources;
    playerdata::runFirstLaunchBlock(world.prefs(), world.device);
    world.prefs().setInt(playerdata::keys::dil, dil);
    if (raceTrack)
      world.load(scenes::buildRaceTrack, 22);
    else
      world.load([](platform::Scene& s) { scenes::buildLevel(s, 0); }, 1);
    // One frame passes before a test looks at the labels.
    world.frames(1);
    canvas = world.engine.findWithTag("canvas");
  }
  // A node below the canvas, active or not.
  Node* at(const std::string& path) const { return canvas ? canvas->find(path) : nullptr; }
  // A missing node and a node without a text component both give the marker, so a comparison fails
  // readably instead of dereferencing null. An existing but empty label gives "", which the race
  // test relies on.
  static std::string text(const Node* n) {
    auto* t = n ? n->getComponent<platform::UIText>() : nullptr;
    return t ? t->text : "<no text>";
  }
};

// The container is loaded on the first call and kept for the whole run, so the returned reference
// stays valid across tests. Names are compared exactly and the first match wins.
const Item& entry(const std::string& name) {
  static platform::Resources resources{{assetDir()}};
  static std::unique_ptr<playerdata::ItemContainer> items = playerdata::ItemContainer::Load(resources, "items");
  for (const Item& item : items->items)
    if (item.name == name) return item;
  // Records a failure without stopping the test. The caller gets an entry with empty texts, which
  // the label test then rejects before comparing.
  ADD_FAILURE() << "no entry " << name;
  static const Item none{};
  return none;
}

// One row serves every language: `text` is a pointer to a member, applied to whichever entry is
// under test. A row sets either `text` or `tableKey`; when `text` is null the key must be there.
struct Label {
  const char* path;  // below the canvas
  std::string Item::*text;
  bool level, race;                // on a level's screens, on the race track's
  const char* tableKey = nullptr;  // instead of `text`: the strings table's text under this key
};

// The two flags choose the scenes a row is checked in. "FinishPanel/youwin" is looked up on the
// race track only, "FinishPanel/title" on a level only.
const Label kLabels[] = {
    {"StaminaFrame/stamina", &Item::stamina, true, true},
    {"CheckpointNotice/checkpoint", &Item::checkpoint, true, true},
    {"CheckpointNotice/watchForCheack/label", &Item::watchvideo, true, true},
    {"CheckpointNotice/kisavideo", &Item::kisavideo, true, true},
    {"CheckpointNotice/ok/label", &Item::ok, true, true},
    {"PausePanel/FromStartButton/label", &Item::restart, true, true},
    {"FinishPanel/levelSon/levelSon.KilitAc/label", &Item::buy, true, false},
    {"FinishPanel/youwin", &Item::youwin, false, true},
    {"FinishPanel/youlose", &Item::youlose, false, true},
    {"FinishPanel/title", nullptr, true, false, "finish.title"},
    {"MatchOverPanel/text", nullptr, false, true, "race.over"},
};

// The label's box in reference pixels (a 1280 x 720 screen, scale 1).
platform::Rect boxOf(const Node& canvas, const Node& label) {
  // Each ancestor is inserted at the front, so the outermost node comes first. The canvas is left
  // out because the starting rectangle stands for it. "PausePanel/FromStartButton/label" gives
  // three steps: panel in screen, button in panel, label in button.
  std::vector<const Node*> chain;
  for (const Node* n = &label; n && n != &canvas; n = n->parent()) chain.insert(chain.begin(), n);
  platform::Rect r{0, 0, 1280, 720};
  for (const Node* n : chain)
    if (auto* rt = n->getComponent<platform::RectTransform>()) r = rt->layoutRect(r, 1);
  return r;
}

platform::FontSystem& fonts() {
  static platform::FontSystem f;
  return f;
}

// The same language under three names: the number stored in the preferences, the name of its entry
// and strings table, and the tag handed to the text layout.
struct Language {
  int dil;
  const char* entry;
  const char* bcp47;
};

class LevelLabels : public ::testing::TestWithParam<Language> {};

// Runs once per language and builds both scenes afresh, so a panel opened for one scene cannot
// affect the other.
TEST_P(LevelLabels, EachLabelShowsItsEntrysTextAndFitsItsBox) {
  const Language lang = GetParam();
  const Item& item = entry(lang.entry);
  for (bool race : {false, true}) {
    Screens s(lang.dil, race);
    ASSERT_NE(s.canvas, nullptr);
    for (const Label& l : kLabels) {
      if (!(race ? l.race : l.level)) continue;
      SCOPED_TRACE(std::string(race ? "race track " : "level ") + l.path);
      Node* n = s.at(l.path);
      ASSERT_NE(n, nullptr);
      // The null test also keeps a null member pointer from being applied to the entry.
      const std::string want =
          l.text ? item.*l.text : platform::StringTable(s.resources, "", lang.entry).get(l.tableKey);
      if (l.tableKey) {  // a table text is written when its panel first shows
        // The panel is the first part of the path: "FinishPanel/title" activates "FinishPanel".
        // The frame after it gives the panel time to write its text.
        s.at(std::string(l.path).substr(0, std::string(l.path).find('/')))->setActive(true);
        s.world.frames(1);
      }
      // Without this, an entry lacking the text would match a label left blank.
      ASSERT_FALSE(want.empty());
      EXPECT_EQ(Screens::text(n), want);

      const auto* t = n->getComponent<platform::UIText>();
      const platform::Rect box = boxOf(*s.canvas, *n);
      // Takes size, alignment and wrapping from the label itself, so a change to the scene is
      // measured as it will be drawn at scale 1.
      platform::TextStyle style =
          platform::TextStyle::anchored(float(t->fontSize), t->alignment, {box.width, box.height});
      style.wrap = t->wrap;
      style.language = lang.bcp47;
      const auto laid = fonts().layout(want, style);
      EXPECT_EQ(laid->missing, 0) << "characters without a glyph";
      EXPECT_LE(laid->width, box.width) << "wider than its box";
      // Height has one pixel of tolerance, width has none.
      EXPECT_LE(laid->height, box.height + 1) << laid->lines.size() << " lines, taller than its box";
    }
  }
}

// The entry names must match the asset's spelling exactly. They also become the test names, so
// they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Languages, LevelLabels,
                         ::testing::Values(Language{1, "TR", "tr"}, Language{3, "English", "en"},
                                           Language{4, "French", "fr"}, Language{5, "German", "de"},
                                           Language{6, "Arabic", "ar"}, Language{7, "Spanish", "es"},
                                           Language{8, "Chinese", "zh-Hans"}, Language{9, "Porteguese", "pt"},
                                           Language{10, "Russian", "ru"}),
                         [](const auto& info) { return std::string(info.param.entry); });

// Both loaders must exist without a collider, and only the second has `menu` set.
TEST(LevelLabels, TheLevelsLoadersTakeNoTaps) {
  Screens s(3, false);
  for (const char* name : {"ItemLoader", "ItemLoader.menuTexts"}) {
    Node* n = s.world.engine.find(name);
    ASSERT_NE(n, nullptr) << name;
    EXPECT_EQ(n->getComponent<platform::Collider>(), nullptr) << name << " would be a language button";
  }
  EXPECT_FALSE(s.world.engine.find("ItemLoader")->getComponent<playerdata::ItemLoader>()->menu);
  EXPECT_TRUE(s.world.engine.find("ItemLoader.menuTexts")->getComponent<playerdata::ItemLoader>()->menu);
}

// The race's end: whoever finishes first decides what both panels say.
TEST(RaceOutcome, TheFirstFinishDecidesBothPanels) {
  // `words` is the text expected on the opponent's panel, told from the local rider's side: it
  // reads `youwin` when the local rider came first.
  struct Case {
    const char* name;
    bool opponentFirst;
    scenes::RaceOutcome::Result result;
    std::string Item::*words;
  } cases[] = {
      {"local rider first", false, scenes::RaceOutcome::Result::Won, &Item::youwin},
      {"opponent first", true, scenes::RaceOutcome::Result::Lost, &Item::youlose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screens s(5, true);
    Node* fin = s.at("FinishPanel");
    Node* opponent = s.at("OpponentFinishedPanel");
    ASSERT_TRUE(fin && opponent);
    auto* outcome = s.canvas->getComponent<scenes::RaceOutcome>();
    ASSERT_NE(outcome, nullptr);
    // Calls the finish line's trigger handler directly with the bicycle's collider, so no ride is
    // needed. The opponent's finish is played by activating its panel.
    auto finishLocally = [&] {
      auto* wheel = s.world.engine.find("rigid_bike")->getComponent<platform::Collider>();
      s.world.engine.find("finish")->getComponent<level::finish>()->onTriggerEnter(*wheel);
    };
    s.world.frames(2);
    // With neither side finished the result must still be open, otherwise the later checks could
    // pass on a value set at load.
    EXPECT_EQ(outcome->result(), scenes::RaceOutcome::Result::Open);
    if (c.opponentFirst)
      opponent->setActive(true);
    else
      finishLocally();
    s.world.frames(1);
    EXPECT_EQ(outcome->result(), c.result);
    // The other finish comes later and changes nothing.
    if (c.opponentFirst)
      finishLocally();
    else
      opponent->setActive(true);
    // The frame gives the outcome a chance to react to the second finish before it is checked
    // again.
    s.world.frames(1);
    EXPECT_EQ(outcome->result(), c.result);
    // Matches the 5 passed to `Screens` above, which is German in the language list.
    const std::string want = entry("German").*c.words;
    EXPECT_EQ(Screens::text(opponent->find("text")), want);
    // Looks at each label's own flag, not its parents', so the check does not depend on the finish
    // panel being open.
    EXPECT_EQ(s.at("FinishPanel/youwin")->activeSelf(), c.result == scenes::RaceOutcome::Result::Won);
    EXPECT_EQ(s.at("FinishPanel/youlose")->activeSelf(), c.result == scenes::RaceOutcome::Result::Lost);
    EXPECT_EQ(Screens::text(s.at("FinishPanel/time")), "") << "the race's end keeps the time's scene text";
    EXPECT_NE(Screens::text(s.at("RunTimeBack/RunTime")), "") << "the stopped run timer shows the time";
  }
}

TEST(CheckpointNotice, TheVideoButtonAsksForAnAdvertAndBothButtonsCloseIt) {
  struct Case {
    const char* button;
    size_t adverts;
  } cases[] = {{"watchForCheack", 1}, {"ok", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Screens s(3, false);
    Node* notice = s.at("CheckpointNotice");
    ASSERT_NE(notice, nullptr);
    notice->setActive(true);
    s.world.frames(1);
    // Only the difference from this count is compared, so requests made before the press do not
    // matter.
    const size_t before = s.world.calls.interstitialsAt.size();  // the countdown asks for one too
    auto* press = s.at(std::string("CheckpointNotice/") + c.button)->getComponent<platform::PressableControl>();
    ASSERT_NE(press, nullptr);
    // Down and up carry the same pointer id, so they make one complete tap. No frame runs in
    // between or afterwards: the notice must close and the advert be requested within these calls.
    press->pointerDown(3);
    press->pointerUp(3);
    EXPECT_FALSE(notice->activeSelf());
    EXPECT_EQ(s.world.calls.interstitialsAt.size() - before, c.adverts);
  }
}

}  // namespace
