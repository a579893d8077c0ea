#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/resources/resources.h"
#include "platform/resources/string_table.h"
#include "playerdata/key_actions.h"
#include "support/temp_dir.h"

using platform::Input;
using platform::Key;
namespace action = playerdata::action;

namespace {

// Holds `k` for one 1 s frame and tells what the readers see.
struct Held {
  bool pedal, brake, submit;
  float steer;
};
Held press(Input& in, Key k) {
  in.setKey(k, true);
  in.beginFrame(1.0f);
  Held h{playerdata::actionHeld(in, action::pedal), playerdata::actionHeld(in, action::brake),
         in.getButton("Submit"), in.getAxis("Horizontal")};
  in.setKey(k, false);
  in.beginFrame(1.0f);
  return h;
}

}  // namespace

TEST(KeyActions, DefaultsAreTheDocumentedKeysAndReachEveryReader) {
  Input in;
  playerdata::installKeyActions(in, nullptr);
  EXPECT_EQ(playerdata::keysText(in, action::pedal), "\u2191  W");
  EXPECT_EQ(playerdata::keysText(in, action::steerLeft), "\u2190  A");
  EXPECT_EQ(playerdata::keysText(in, action::pause), "Esc");
  EXPECT_TRUE(press(in, Key::W).pedal);
  EXPECT_TRUE(press(in, Key::DownArrow).brake);
  EXPECT_TRUE(press(in, Key::Return).submit);
  EXPECT_EQ(press(in, Key::A).steer, -1.0f);
  EXPECT_EQ(press(in, Key::RightArrow).steer, 1.0f);
  // An input the game never filled answers with the same defaults.
  Input bare;
  EXPECT_EQ(playerdata::keysText(bare, action::brake), "\u2193  S");
}

TEST(KeyActions, RebindingMovesTheActionAndRefusesAKeyHeldInItsGroup) {
  Input in;
  playerdata::installKeyActions(in, nullptr);
  platform::KeyBindings& b = in.bindings();

  EXPECT_FALSE(b.rebind(action::pedal, Key::K));
  EXPECT_TRUE(press(in, Key::K).pedal);
  EXPECT_FALSE(press(in, Key::UpArrow).pedal);
  EXPECT_FALSE(press(in, Key::W).pedal);

  EXPECT_FALSE(b.rebind(action::steerLeft, Key::J));
  in.resetAxisKeys();
  EXPECT_EQ(press(in, Key::J).steer, -1.0f);
  EXPECT_EQ(press(in, Key::LeftArrow).steer, 0.0f);

  // S is the brake's: refused, naming the brake, and nothing moved.
  const auto refused = b.rebind(action::pedal, Key::S);
  ASSERT_TRUE(refused);
  ASSERT_NE(refused->holder, nullptr);
  EXPECT_EQ(refused->holder->id, action::brake);
  EXPECT_TRUE(press(in, Key::K).pedal);
  EXPECT_TRUE(press(in, Key::S).brake);
  // Another group may share a key: the menu's highlight steps with the riding screen's W.
  EXPECT_FALSE(b.rebind(action::menuNext, Key::W));
  // Unknown action, no key: refused as unknown.
  EXPECT_TRUE(b.rebind("fly", Key::F)->unknown);
  EXPECT_TRUE(b.rebind(action::pedal, Key::None)->unknown);

  // The pad's D-pad up now presses the pedal's key (and still the menu's Up).
  const std::vector<Key> pad = b.followDefault(Key::UpArrow);
  EXPECT_EQ(pad, (std::vector<Key>{Key::K, Key::UpArrow}));

  b.resetToDefaults();
  EXPECT_TRUE(press(in, Key::UpArrow).pedal);
  EXPECT_FALSE(press(in, Key::K).pedal);
}

TEST(KeyActions, StoredBindingsReadBackAndBadStoresKeepTheDefaults) {
  testsupport::TempDir dir;
  std::string err;
  {
    auto prefs = platform::Prefs::open(dir.path(), err);
    ASSERT_TRUE(prefs) << err;
    Input in;
    playerdata::installKeyActions(in, prefs.get());
    ASSERT_FALSE(in.bindings().rebind(action::pedal, Key::K));
    ASSERT_FALSE(in.bindings().rebind(action::steerRight, Key::L));
    playerdata::storeKeyActions(in, *prefs);
  }
  auto prefs = platform::Prefs::open(dir.path(), err);
  ASSERT_TRUE(prefs) << err;
  {
    Input in;
    playerdata::installKeyActions(in, prefs.get());
    EXPECT_EQ(playerdata::keysText(in, action::pedal), "K");
    EXPECT_TRUE(press(in, Key::K).pedal);
    EXPECT_EQ(press(in, Key::L).steer, 1.0f);
    EXPECT_EQ(press(in, Key::RightArrow).steer, 0.0f);
    EXPECT_EQ(playerdata::keysText(in, action::brake), "\u2193  S");
  }
  // A value no key has falls back to that slot's default; a store giving one key to two
  // actions of a group is not taken at all.
  for (int value : {9999, 0, -7, int(Key::S)}) {
    prefs->deleteAll();
    prefs->setInt("bind.pedal.0", value);
    Input in;
    playerdata::installKeyActions(in, prefs.get());
    EXPECT_EQ(playerdata::keysText(in, action::pedal), "\u2191  W") << value;
    EXPECT_TRUE(press(in, Key::S).brake) << value;
  }
}

TEST(KeyActions, KeyNamesReadBack) {
  for (int k = 1; k < int(Key::Count); ++k) {
    const std::string_view name = platform::keyName(Key(k));
    ASSERT_FALSE(name.empty()) << k;
    EXPECT_EQ(platform::keyFromName(name), Key(k)) << name;
  }
  EXPECT_EQ(platform::keyFromName("Nope"), Key::None);
}

TEST(KeyActions, EveryActionIsNamedInEveryLanguage) {
  const char* dir = std::getenv("TRELVAN_ASSET_DIR");
  ASSERT_NE(dir, nullptr);
  platform::Resources resources{{dir}};
  Input in;
  playerdata::installKeyActions(in, nullptr);
  for (const char* language :
       {"TR", "English", "French", "German", "Arabic", "Spanish", "Chinese", "Porteguese", "Russian"}) {
    const platform::StringTable table(resources, "", language);
    for (const auto& a : in.bindings().actions()) EXPECT_FALSE(table.get(a.textKey).empty()) << language << " " << a.id;
  }
}
