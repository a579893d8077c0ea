/*
 * Checks the path from a stored language number, through an entry of the "items" asset, to the
 * text on scene nodes. Most tests create a MenuWorld, write its preferences and only then
 * construct a Menu, because the loader picks its entry while that scene is being created. Taps on
 * the loader then advance the number, and the results are read back from the labels and the
 * preferences. The remaining tests call the container, the number functions or the separate
 * TestGUI button directly. Damaged documents are made by editing the output of itemsXml, so they
 * follow the element table the loader uses.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/resources/string_table.h"
#include "platform/text/text3d.h"
#include "platform/ui/ui_text.h"
#include "playerdata/item.h"
#include "playerdata/item_loader.h"
#include "playerdata/pref_keys.h"
#include "playerdata/test_gui.h"
#include "support/menu_world.h"

using namespace playerdata;
using platform::Language;
using testsupport::MenuWorld;

namespace {

// Indexes are positions in the shipped asset, not stored language numbers. Numbers 1 and 2 both
// mean "TR", so index i belongs to number i + 2: "English" is index 1 and number 3. The strings
// are lookup keys and must match the asset letter for letter, "Porteguese" included.
const char* const kNames[] = {"TR",      "English", "French",     "German", "Arabic",
                              "Spanish", "Chinese", "Porteguese", "Russian"};

// UIText is tried first and Text3D is the fallback. The fallback is dereferenced without a check,
// so the node must carry one of the two.
std::string textOf(platform::Node* n) {
  if (auto* t = n->getComponent<platform::UIText>()) return t->text;
  return n->getComponent<platform::Text3D>()->text;
}

// A menu with the language button and a few labels of each kind.
struct Menu {
  // These pointers do not own anything; the nodes and the loader belong to the scene built in the
  // constructor.
  ItemLoader* loader = nullptr;
  platform::Node *singleplayer, *onn, *onn2, *quit, *exit, *til1t, *button1, *control1, *ok;

  // The flag picks which labels the loader binds: true for the main menu set, false for the level
  // set, of which ok is the example here.
  explicit Menu(MenuWorld& w, bool menu = true) {
    w.load([&](platform::Scene& s) {
      auto label3d = [&](const char* name) {
        platform::Node& n = s.createRoot(name);
        // The starting text names its label, so a test can tell one the loader never wrote ("scene
        // ok") from one it translated.
        n.addComponent<platform::Text3D>().text = std::string("scene ") + name;
        return &n;
      };
      auto labelUi = [&](const char* name) {
        platform::Node& n = s.createRoot(name);
        n.addComponent<platform::UIText>().text = std::string("scene ") + name;
        return &n;
      };
      singleplayer = label3d("singleplayer");
      onn = label3d("onn");
      onn2 = label3d("onn2");
      quit = label3d("quit");
      exit = label3d("exit");
      til1t = labelUi("til1t");
      button1 = labelUi("button1");
      control1 = labelUi("control1");
      ok = labelUi("ok");
      platform::Node& n = s.createRoot("ItemLoader");
      n.addComponent<platform::Text3D>().text = "scene caption";
      // The component is added before its fields are filled, so the binding the tests look for
      // happens after this callback has set every reference, not inside addComponent.
      auto& l = n.addComponent<ItemLoader>();
      l.menu = menu;
      l.singleplayer = singleplayer;
      l.onn = onn;
      l.onn2 = onn2;
      l.quit = quit;
      l.exit = exit;
      l.til1t = til1t;
      l.button1 = button1;
      l.control1 = control1;
      l.ok = ok;
      loader = &l;
    });
  }
  // The caption sits on the loader's own node and shows the entry's key, such as "TR", not a
  // translated text.
  std::string caption() const { return loader->node().getComponent<platform::Text3D>()->text; }
};

// An "items" document with the given entries: name → text of every element ("<name> <element>").
std::string itemsXml(std::initializer_list<const char*> names) {
  std::string x = "<ItemCollection><Items>";
  for (const char* name : names) {
    x += std::string("<Item name=\"") + name + "\">";
    // Walking the loader's own element table keeps the generated entries complete when a text is
    // added to it. For "English" the element onn becomes <onn>English onn</onn>. Names go in
    // unescaped, so they must hold no XML special characters.
    for (auto& [element, field] : itemTextElements())
      x += "<" + element + ">" + name + " " + element + "</" + element + ">";
    x += "</Item>";
  }
  return x + "</Items></ItemCollection>";
}

}  // namespace

TEST(Localisation, ShippedAssetHasNineEntriesWithEveryTextAndNoWarnings) {
  platform::Resources resources({testsupport::projectAssets()});
  // Capturing has to start before the load, since a warning is written while the document is read.
  testing::internal::CaptureStderr();
  auto container = ItemContainer::Load(resources, "items");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(container, nullptr);
  // A fatal check, because the loop below indexes nine items without looking at the size again.
  ASSERT_EQ(container->items.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    const Item& item = container->items[i];
    EXPECT_EQ(item.name, kNames[i]);
    // The set counts different texts within one language. The floor used below is lower than "all
    // different", so a few labels may share a word.
    std::set<std::string> distinct;
    for (auto& [element, field] : itemTextElements()) {
      EXPECT_FALSE((item.*field).empty()) << item.name << " " << element;
      distinct.insert(item.*field);
    }
    // A language whose texts collapse to a few values was not translated.
    EXPECT_GE(distinct.size(), 28u) << item.name;
  }
  // Each language has its own words: no entry copies another's menu texts.
  for (size_t i = 0; i < 9; ++i)
    for (size_t j = i + 1; j < 9; ++j)
      EXPECT_NE(container->items[i].settings, container->items[j].settings) << kNames[i] << " " << kNames[j];
}

TEST(Localisation, LanguageValuesAndTheirCycle) {
  // Two numbers lead to "TR", so a step from 1 to 2 changes the stored value but not the text.
  const std::pair<int, const char*> names[] = {{1, "TR"},         {2, "TR"},      {3, "English"}, {4, "French"},
                                               {5, "German"},     {6, "Arabic"},  {7, "Spanish"}, {8, "Chinese"},
                                               {9, "Porteguese"}, {10, "Russian"}};
  for (auto [dil, name] : names) EXPECT_EQ(entryNameFor(dil), name) << dil;
  // Numbers outside 1 to 10 give an empty result instead of falling back to some language.
  for (int dil : {0, 11, -1, 100}) EXPECT_FALSE(entryNameFor(dil)) << dil;
  // 10 wraps to 1, and any start outside the range, such as 0, 11 or -5, also goes to 1, so one
  // step always lands on a valid number.
  const std::pair<int, int> steps[] = {{10, 1}, {1, 2}, {2, 3}, {9, 10}, {0, 1}, {11, 1}, {-5, 1}};
  for (auto [from, to] : steps) EXPECT_EQ(nextLanguage(from), to) << from;
}

TEST(Localisation, RussianDeviceTapsThroughTurkishTwiceToEnglish) {
  // Nothing is stored beforehand, so this first creation takes the number from the device language
  // and saves it: Russian gives 10.
  MenuWorld w(testsupport::projectAssets(), {4, 2400, 4000, Language::Russian});
  Menu m(w);
  EXPECT_EQ(w.prefs().getInt(keys::dil), 10);
  EXPECT_EQ(m.caption(), "Russian") << "the caption is the entry's key";
  EXPECT_EQ(textOf(m.singleplayer), "Одиночная игра");
  EXPECT_EQ(textOf(m.til1t), "Наклон");

  // Starting from 10, the taps store 1, 2 and 3. The first two show the same Turkish text, and
  // only the third brings English.
  const std::pair<int, const char*> taps[] = {{1, "Tek Oyunculu"}, {2, "Tek Oyunculu"}, {3, "Single Player"}};
  for (auto [dil, single] : taps) {
    m.loader->onTap();
    EXPECT_EQ(w.prefs().getInt(keys::dil), dil);
    EXPECT_EQ(m.loader->diller, dil);
    EXPECT_EQ(textOf(m.singleplayer), single) << dil;
    EXPECT_EQ(m.caption(), dil == 3 ? "English" : "TR");
  }
  // The copies: onn2 follows onn, exit follows quit.
  EXPECT_EQ(textOf(m.onn), "On");
  EXPECT_EQ(textOf(m.onn2), "On");
  EXPECT_EQ(textOf(m.exit), "Quit");
  // The three UI labels of the control choice keep the language of the menu's creation
  // until the menu is made again.
  EXPECT_EQ(textOf(m.til1t), "Наклон");
  EXPECT_EQ(textOf(m.button1), "Кнопки");
  EXPECT_EQ(textOf(m.control1), "Управление");
  // A menu label of the level set is not a menu label.
  EXPECT_EQ(textOf(m.ok), "scene ok");

  // The device is still Russian, yet the new menu comes up in English: a later creation follows
  // the stored 3, not the device language.
  Menu again(w);
  EXPECT_EQ(textOf(again.til1t), "Tilt");
  EXPECT_EQ(textOf(again.control1), "Controls");
}

TEST(Localisation, OutOfRangeValueBindsNothingAndATapStartsAtTurkish) {
  for (int stored : {0, 11}) {
    MenuWorld w;
    // With ilkBas set the loader uses the stored number. Left unset, the device language would
    // replace it and the out-of-range value would never be tried.
    w.prefs().setInt(keys::ilkBas, 1);
    w.prefs().setInt(keys::dil, stored);
    Menu m(w);
    EXPECT_EQ(textOf(m.singleplayer), "scene singleplayer") << stored;
    EXPECT_EQ(m.caption(), "scene caption");
    // Both 0 and 11 step to 1, and the same tap fills the labels that creation had left alone.
    m.loader->onTap();
    EXPECT_EQ(w.prefs().getInt(keys::dil), 1);
    EXPECT_EQ(m.caption(), "TR");
  }
}

TEST(Localisation, LevelLoaderSetsOnlyTheLevelLabels) {
  MenuWorld w;
  w.prefs().setInt(keys::ilkBas, 1);
  w.prefs().setInt(keys::dil, 4);
  // Every label is wired here too, so the unchanged menu labels show that the flag decides what is
  // bound, not a missing reference.
  Menu m(w, /*menu=*/false);
  EXPECT_EQ(textOf(m.ok), "OK");
  EXPECT_EQ(textOf(m.singleplayer), "scene singleplayer");
  EXPECT_EQ(m.caption(), "scene caption");
}

// Damaged assets change no text (or only what they still say), crash nothing, and say what
// is wrong in one line on stderr; a tap over an unreadable asset stores no language.
TEST(Localisation, DamagedAssets) {
  // The field tapStores separates two kinds of damage. A document that cannot be read as a
  // collection keeps the stored number on a tap, while one that loads but lacks its list, an entry
  // or an element still lets the tap move on.
  struct Case {
    const char* what;
    const char* file;  // nullptr: no asset at all
    std::string text;
    int dil;
    const char* singleplayer;  // expected after creation
    const char* onn;
    const char* message;  // part of the one stderr line
    bool tapStores;
  };
  std::string missingElement = itemsXml({"English"});
  // The whole element goes, from opening to closing tag, so the document stays well-formed. Only
  // singleplayer keeps its scene text; onn is still bound to "English onn".
  missingElement.erase(missingElement.find("<singleplayer>"),
                       std::string("<singleplayer>English singleplayer</singleplayer>").size());
  std::string extraElement = itemsXml({"English"});
  // The stray element lands inside the entry, just before a known one, and must not disturb the
  // texts around it.
  extraElement.insert(extraElement.find("<stamina>"), "<colour>red</colour>");
  const Case cases[] = {
      {"no asset", nullptr, "", 3, "scene singleplayer", "scene onn", "no text asset \"items\"", false},
      {"empty", "items.xml", "", 3, "scene singleplayer", "scene onn", "the document is empty", false},
      {"not XML", "items.xml", "{\"Items\": []}", 3, "scene singleplayer", "scene onn", "not well-formed XML", false},
      {"cut short", "items.xml", itemsXml({"English"}).substr(0, 200), 3, "scene singleplayer", "scene onn",
       "not well-formed XML", false},
      {"wrong root", "items.xml", "<Items><Item name=\"English\"><singleplayer>x</singleplayer></Item></Items>", 3,
       "scene singleplayer", "scene onn", "the root element is <Items>", false},
      {"no list", "items.xml", "<ItemCollection/>", 3, "scene singleplayer", "scene onn", "no <Items>", true},
      {"entry missing", "items.xml", itemsXml({"English", "French"}), 8, "scene singleplayer", "scene onn",
       "no entry \"Chinese\"", true},
      {"element missing", "items.xml", missingElement, 3, "scene singleplayer", "English onn",
       "Item 1 (English): no <singleplayer>", true},
      {"element extra", "items.xml", extraElement, 3, "English singleplayer", "English onn",
       "unknown element <colour> ignored", true},
      {"name spelled otherwise", "items.xml", itemsXml({"Portuguese"}), 9, "scene singleplayer", "scene onn",
       "no entry \"Porteguese\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir assets;
    // Without a file name the directory stays empty, which is the "no asset" case.
    if (c.file) testsupport::writeFile(assets.path(), c.file, c.text);
    MenuWorld w(assets.path());
    w.prefs().setInt(keys::ilkBas, 1);
    w.prefs().setInt(keys::dil, c.dil);
    // Only the creation is captured here, so the single newline counted below means one report per
    // damaged asset.
    testing::internal::CaptureStderr();
    Menu m(w);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(textOf(m.singleplayer), c.singleplayer);
    EXPECT_EQ(textOf(m.onn), c.onn);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    // Output of the tap is captured apart and dropped; only its effect on the stored number is
    // checked.
    testing::internal::CaptureStderr();
    m.loader->onTap();
    testing::internal::GetCapturedStderr();
    // The same step as the language cycle: 3 becomes 4, 8 becomes 9 and 9 becomes 10.
    EXPECT_EQ(w.prefs().getInt(keys::dil), c.tapStores ? c.dil % 10 + 1 : c.dil);
  }
}

TEST(Localisation, TheLaterOfTwoEntriesWins) {
  testsupport::TempDir assets;
  std::string twice = itemsXml({"English", "French"});
  // The replacement below looks for "English" followed by a space, so the name attribute, where a
  // quote follows, keeps its key. The new text no longer matches, so searching on from the same
  // offset ends.
  std::string second = itemsXml({"English"});
  // The second English entry says "second ..." everywhere.
  size_t at = 0;
  while ((at = second.find("English ", at)) != std::string::npos) second.replace(at, 8, "second ");
  // The space in "<Item " keeps the search from stopping at <Items>. What remains is the bare
  // entry without its enclosing elements.
  second = second.substr(second.find("<Item "), second.find("</Items>") - second.find("<Item "));
  // Inserted before the closing tag, it makes the order English, French, English, so the winner is
  // the last match and not merely a neighbour.
  twice.insert(twice.find("</Items>"), second);
  testsupport::writeFile(assets.path(), "items.xml", twice);
  MenuWorld w(assets.path());
  w.prefs().setInt(keys::ilkBas, 1);
  w.prefs().setInt(keys::dil, 3);
  Menu m(w);
  EXPECT_EQ(textOf(m.singleplayer), "second singleplayer");
}

TEST(Localisation, TestButtonShowsThePreviousLanguageOfItsRing) {
  MenuWorld w;
  w.load([](platform::Scene& s) {
    platform::Node& label = s.createRoot("label");
    label.addComponent<platform::Text3D>();
    s.createRoot("TestGUI").addComponent<TestGUI>().singleplayer = &label;
  });
  auto* gui = w.engine.find("TestGUI")->getComponent<TestGUI>();
  auto* label = w.engine.find("label")->getComponent<platform::Text3D>();
  // Each tap shows the language that was current and then moves on, so the text lags one step
  // behind currentLang: the first tap shows French "Solo" and leaves "German". The ring has nine
  // names in an order of its own, unlike the numbered cycle, and the ninth tap returns to
  // "French".
  const std::pair<const char*, const char*> taps[] = {
      {"German", "Solo"},        {"TR", "Einzelspieler"},       {"Arabic", "Tek Oyunculu"},
      {"Spanish", "لاعب واحد"},  {"Chinese", "Un jugador"},     {"Porteguese", "单人游戏"},
      {"Russian", "Um jogador"}, {"English", "Одиночная игра"}, {"French", "Single Player"}};
  for (auto [next, shown] : taps) {
    gui->onTap();
    EXPECT_EQ(gui->currentLang, next);
    EXPECT_EQ(label->text, shown);
  }
  // A name outside the ring is returned unchanged, so stepping from it goes nowhere.
  EXPECT_EQ(nextTestLanguage("Klingon"), "Klingon");
}
