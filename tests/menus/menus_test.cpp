// The menu camera and the small menu components.

#include <gtest/gtest.h>

#include "level/level_selection.h"
#include "menus/camera_menu.h"
#include "menus/menu_buttons.h"
#include "menus/menu_keys.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "playerdata/item_loader.h"
#include "playerdata/pref_keys.h"
#include "support/menu_world.h"

namespace {

using platform::Node;
using platform::Quat;
using platform::Vec3;
using testsupport::MenuWorld;
namespace keys = playerdata::keys;

// A camera at the origin looking along +z, four stations and their targets, and the buttons.
struct Place {
  MenuWorld& w;
  menus::CameraMenu* cam;
  Node *single, *settings, *shop;
  level::Singleplayerr* singleButton;
  menus::settingss* settingsButton;
  menus::shopp* shopButton;
  menus::backk* back;

  explicit Place(MenuWorld& world) : w(world) {
    w.load([&](platform::Scene& s) {
      Node& c = s.createRoot("Main Camera");
      c.tag = "MainCamera";
      c.addComponent<platform::Camera>();
      cam = &c.addComponent<menus::CameraMenu>();
      cam->KameraHiz = 3;
      cam->KameraRot = 3;
      // Takes the camera's own fields by reference and fills them: `pos` is where the camera goes,
      // `target` is what it looks at from there.
      auto station = [&](const char* name, Vec3 at, Vec3 look, platform::Ref<Node>& pos, platform::Ref<Node>& target) {
        pos = &s.createRoot(std::string(name) + "Pos");
        pos->setPosition(at);
        target = &s.createRoot(std::string(name) + "Bak");
        target->setPosition(look);
      };
      // The four views face different ways: Single along +z like the home view, Multi along -x,
      // Settings along -z and Shop along +x.
      station("Single", {10, 0, 0}, {10, 0, 10}, cam->SinglePos, cam->SingleBak);
      station("Multi", {-10, 0, 0}, {-20, 0, 0}, cam->MulitplayerPos, cam->MultiBak);
      station("Settings", {0, 5, -10}, {0, 5, -20}, cam->SettingsPos, cam->SettingBak);
      station("Shop", {0, 0, 20}, {10, 0, 20}, cam->ShopPos, cam->ShopBak);
      single = cam->SinglePos;
      settings = cam->SettingsPos;
      shop = cam->ShopPos;
      // The buttons are given no reference to the camera, yet a tap on one must change the
      // camera's flags.
      singleButton = &s.createRoot("Singleplayerr").addComponent<level::Singleplayerr>();
      settingsButton = &s.createRoot("settingss").addComponent<menus::settingss>();
      shopButton = &s.createRoot("shopp").addComponent<menus::shopp>();
      back = &s.createRoot("backk").addComponent<menus::backk>();
    });
    // One frame runs so that the components have started before a test taps anything.
    w.frames(1);
  }
  Node& camera() const { return cam->node(); }
  // The angle between the camera's forward axis and the direction to `n`, degrees.
  float offAxis(const Node& n) const {
    Vec3 to = (n.position() - camera().position()).normalized();
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp. 57.2958 turns radians into degrees. `n` must not stand at the camera's own
    // position, since there would be no direction to it.
    return std::acos(std::clamp(platform::dot(camera().forward(), to), -1.0f, 1.0f)) * 57.2958f;
  }
};

}  // namespace

TEST(CameraMenu, GlidesToTheChosenStationSlowingDownAndBackHome) {
  MenuWorld w;
  Place p(w);
  p.singleButton->onTap();
  EXPECT_TRUE(p.cam->singleplayer);
  float last = (p.camera().position() - p.single->position()).length();
  // Larger than any real step, so the first comparison passes.
  float lastStep = 1e9f;
  // Each frame must bring the camera nearer by less than the frame before. Covering a fixed share
  // of the remaining way does this: a twentieth of 10 is 0.5, then a twentieth of 9.5 is 0.475.
  for (int i = 0; i < 30; ++i) {
    const Vec3 before = p.camera().position();
    w.frames(1);
    const float d = (p.camera().position() - p.single->position()).length();
    const float step = (p.camera().position() - before).length();
    EXPECT_LT(d, last);
    EXPECT_LT(step, lastStep) << "slows down as it arrives";
    last = d, lastStep = step;
  }
  w.frames(240);
  EXPECT_LT((p.camera().position() - p.single->position()).length(), 0.01f);
  EXPECT_LT(p.offAxis(*p.cam->SingleBak), 0.5f) << "looks at its target";

  p.back->onTap();
  w.frames(300);
  EXPECT_LT(p.camera().position().length(), 0.01f);
  // The yaw may come back just below a full turn, so it is measured from the nearer side: 359.8
  // counts as 0.2 degrees off.
  EXPECT_LT(p.camera().rotation().eulerAngles().y < 180 ? p.camera().rotation().eulerAngles().y
                                                        : 360 - p.camera().rotation().eulerAngles().y,
            0.5f);
}

TEST(CameraMenu, FirstFlagWinsAndAPausedClockHoldsTheCamera) {
  MenuWorld w;
  Place p(w);
  // Both flags are set directly, a state that the buttons do not leave behind, to show that
  // settings is taken before shop.
  p.cam->settings = true;
  p.cam->shop = true;
  w.frames(300);
  EXPECT_LT((p.camera().position() - p.settings->position()).length(), 0.01f);
  p.shopButton->onTap();
  EXPECT_FALSE(p.cam->settings);
  // The tap has just sent the camera from Settings to Shop, so it has a long way to go. If it
  // stands still now, the stopped clock is the reason, and the position must match exactly.
  w.engine.time().setTimeScale(0);
  const Vec3 held = p.camera().position();
  w.frames(30);
  EXPECT_EQ(p.camera().position(), held);
  w.engine.time().setTimeScale(1);
  w.frames(300);
  EXPECT_LT((p.camera().position() - p.shop->position()).length(), 0.01f);
  p.settingsButton->onTap();
  EXPECT_TRUE(p.cam->settings);
  EXPECT_FALSE(p.cam->shop || p.cam->singleplayer || p.cam->multiplayer);
}

TEST(MenuParts, PulseSwingsBetween159And200) {
  MenuWorld w;
  Node* n = nullptr;
  w.load([&](platform::Scene& s) {
    n = &s.createRoot("pulse");
    n->addComponent<platform::RectTransform>().sizeDelta = {180, 180};
    n->addComponent<menus::buyuKucul>();
  });
  auto* rect = n->getComponent<platform::RectTransform>();
  float lo = 1e9f, hi = -1e9f;
  int turns = 0;
  bool growing = true;
  double since = 0, halfCycle = 0;
  auto* pulse = n->getComponent<menus::buyuKucul>();
  for (int i = 0; i < 60 * 6; ++i) {
    w.frames(1);
    since += MenuWorld::kFrame;
    // The opening frames are left out, so the extremes come from the running swing and not from
    // the starting size of 180.
    if (i > 60) lo = std::min(lo, rect->sizeDelta.x), hi = std::max(hi, rect->sizeDelta.x);
    EXPECT_EQ(rect->sizeDelta.x, rect->sizeDelta.y);
    // A change of direction ends one half swing. `since` adds up the time from one turn to the
    // next and starts again at each.
    if (pulse->growing() != growing) {
      growing = pulse->growing();
      // The first turn ends a stretch that began somewhere inside the range, at 180, so it is too
      // short to measure. From the second turn on, each stretch is a full run between 159 and 200,
      // and the last one is kept.
      if (++turns > 1) halfCycle = since;
      since = 0;
    }
  }
  EXPECT_GE(turns, 5);
  EXPECT_NEAR(lo, 159, 1);
  EXPECT_NEAR(hi, 200, 1);
  EXPECT_NEAR(halfCycle, 0.8, 0.05);
}

TEST(MenuParts, InformationPanelOpensAndCloses) {
  MenuWorld w;
  Node *panel = nullptr, *box = nullptr;
  menus::buyuKucul* open = nullptr;
  menus::kapat* close = nullptr;
  w.load([&](platform::Scene& s) {
    panel = &s.createRoot("Panel");
    box = &s.createRoot("box");
    panel->setActive(false);
    box->setActive(false);
    open = &s.createRoot("buyuKucul").addComponent<menus::buyuKucul>();
    close = &s.createRoot("kapat").addComponent<menus::kapat>();
    // Both components must hold the same two objects, or closing would leave open what the other
    // one opened.
    open->Panel = close->Panel = panel;
    open->box = close->box = box;
  });
  open->Ac();
  EXPECT_TRUE(panel->activeSelf() && box->activeSelf());
  close->Kapa();
  EXPECT_FALSE(panel->activeSelf() || box->activeSelf());
}

TEST(MenuParts, QuitAndFullReset) {
  MenuWorld w;
  // A menu whose localisation loader runs the first-launch block.
  w.engine.scenes().registerScene(0, "menu", [](platform::Scene& s) {
    s.createRoot("Language").addComponent<playerdata::ItemLoader>().menu = true;
  });
  w.engine.scenes().loadSceneNow(0);
  // These values differ from those of a first launch, so that the reset can be seen: the money
  // must fall from 3000 to 250 and level 5 must lock again.
  w.prefs().setInt(keys::money, 3000);
  w.prefs().setInt(keys::level(5), 1);
  w.load([](platform::Scene& s) {
    s.createRoot("exitt").addComponent<menus::exitt>();
    s.createRoot("onmouse").addComponent<menus::onmouse>();
  });
  w.engine.find("exitt")->getComponent<menus::exitt>()->onTap();
  EXPECT_TRUE(w.device.quitRequested());
  // The reset has two halves: the tap clears the store and loads scene 0, and that scene's
  // ItemLoader then finds a fresh store and writes the first-launch values. The frames that follow
  // give the load time to happen.
  w.engine.find("onmouse")->getComponent<menus::onmouse>()->onTap();
  w.frames(2);
  EXPECT_EQ(w.engine.scenes().activeSceneIndex(), 0);
  EXPECT_EQ(w.prefs().getInt(keys::money), 250) << "the first-launch values again";
  EXPECT_EQ(w.prefs().getInt(keys::level(5)), 0);
  EXPECT_EQ(w.prefs().getInt(keys::level(1)), 1);
}

TEST(MenuParts, FollowersOfTheCameraAndOfATarget) {
  MenuWorld w;
  Node *cam = nullptr, *front = nullptr, *target = nullptr, *follower = nullptr;
  w.load([&](platform::Scene& s) {
    cam = &s.createRoot("Main Camera");
    cam->tag = "MainCamera";
    cam->addComponent<platform::Camera>();
    cam->setPosition({1, 2, 3});
    // Turned by 90 degrees about y, the camera looks along +x, so the point 1 ahead of {1, 2, 3}
    // is {2, 2, 3}.
    cam->setRotation(Quat::euler({0, 90, 0}));
    front = &s.createRoot("campoos");
    front->addComponent<menus::campoos>();
    target = &s.createRoot("target");
    follower = &s.createRoot("izle");
    follower->addComponent<menus::izle>().izlenecek = target;
  });
  // The target moves after the scene has loaded, so the follower must read its position anew and
  // arrive within a single frame.
  target->setPosition({7, 8, 9});
  w.frames(1);
  EXPECT_NEAR((front->position() - Vec3{2, 2, 3}).length(), 0, 1e-4f);
  EXPECT_EQ(follower->position(), (Vec3{7, 8, 9}));
}

namespace {

// A counter of taps, as a button's behaviour.
struct Counter : platform::Behaviour {
  int taps = 0;
  const char* typeName() const override { return "Counter"; }
  void onTap() override { ++taps; }
};

// The keys over a home view of three buttons (the middle one hidden at times), a settings view
// of one, the quit question and a blocking panel.
struct Keys {
  MenuWorld& w;
  menus::MenuKeys* keys;
  menus::CameraMenu* cam;
  Node *a, *b, *c, *set, *quitPanel, *stay, *blocker, *frame;

  explicit Keys(MenuWorld& world) : w(world) {
    w.load([&](platform::Scene& s) {
      Node& camNode = s.createRoot("Main Camera");
      camNode.tag = "MainCamera";
      camNode.addComponent<platform::Camera>();
      cam = &camNode.addComponent<menus::CameraMenu>();
      auto tappable = [&](const char* name) {
        Node& n = s.createRoot(name);
        n.addComponent<Counter>();
        return &n;
      };
      // `stay` is a root object and not a child of the quit panel, so it is active throughout. The
      // keys reach it through the `question` list alone.
      a = tappable("a"), b = tappable("b"), c = tappable("c"), set = tappable("set"), stay = tappable("stay");
      quitPanel = &s.createRoot("QuitPanel");
      quitPanel->setActive(false);
      blocker = &s.createRoot("LaunchPanel");
      blocker->setActive(false);
      frame = &s.createRoot("highlight");
      keys = &s.createRoot("MenuKeys").addComponent<menus::MenuKeys>();
      keys->camera = cam;
      // The order of this list is the order of the walk, and its first shown button is where the
      // view starts.
      keys->home = {a, b, c};
      keys->settings = {set};
      keys->QuitPanel = quitPanel;
      keys->question = {stay};
      keys->blockers = {blocker};
      keys->highlight = frame;
    });
    w.frames(1);
  }
  // `n` must be one of the tappable nodes; the panels and the highlight carry no Counter.
  static int taps(Node* n) { return n->getComponent<Counter>()->taps; }
};

}  // namespace

TEST(MenuKeys, ArrowsWalkTheShownButtonsAndReturnTapsTheHighlightedOne) {
  using platform::Key;
  MenuWorld w;
  Keys k(w);
  EXPECT_EQ(k.keys->highlighted(), k.a) << "a view starts on its first button";
  EXPECT_TRUE(k.frame->activeSelf());
  w.press(Key::DownArrow);
  EXPECT_EQ(k.keys->highlighted(), k.b);
  // The button is hidden while it is the highlighted one, so the walk must go on from its place in
  // the list.
  k.b->setActive(false);
  w.press(Key::RightArrow);
  EXPECT_EQ(k.keys->highlighted(), k.c) << "a hidden button is passed over";
  w.press(Key::DownArrow);
  EXPECT_EQ(k.keys->highlighted(), k.a) << "and the walk wraps";
  // Up and Left walk backwards: from a round to c, then from c past the hidden b to a.
  w.press(Key::UpArrow);
  EXPECT_EQ(k.keys->highlighted(), k.c);
  w.press(Key::LeftArrow);
  EXPECT_EQ(k.keys->highlighted(), k.a);
  w.press(Key::Return);
  EXPECT_EQ(Keys::taps(k.a), 1);
  EXPECT_EQ(Keys::taps(k.c), 0);

  // The stick steps once per push.
  w.setAxis("Vertical", -1);
  w.frames(5);
  EXPECT_EQ(k.keys->highlighted(), k.c);
  // The stick must come back to the middle before it can step again. The push to the left then
  // goes back from c to a.
  w.setAxis("Vertical", 0);
  w.frames(1);
  w.setAxis("Horizontal", -1);
  w.frames(1);
  EXPECT_EQ(k.keys->highlighted(), k.a);
  w.setAxis("Horizontal", 0);
  w.frames(1);
}

TEST(MenuKeys, EscapeGoesHomeThenAsksBeforeQuitting) {
  using platform::Key;
  MenuWorld w;
  Keys k(w);
  // The third flag is settings, whose list holds just `set`.
  k.cam->setViews(false, false, true, false);
  w.frames(1);
  EXPECT_EQ(k.keys->highlighted(), k.set);
  // One press does one thing: it leaves the settings view without also raising the quit question.
  // That takes a second press, from the home view.
  w.press(Key::Escape);
  EXPECT_FALSE(k.cam->settings) << "back to the home view";
  EXPECT_EQ(k.keys->highlighted(), k.a);
  w.press(Key::Escape);
  EXPECT_TRUE(k.quitPanel->activeSelf()) << "the home view asks first";
  EXPECT_EQ(k.keys->highlighted(), k.stay);
  EXPECT_FALSE(w.device.quitRequested());
  w.press(Key::Escape);
  EXPECT_FALSE(k.quitPanel->activeSelf()) << "and Escape takes the question back";
  EXPECT_EQ(k.keys->highlighted(), k.a);
}

TEST(MenuKeys, ABlockingPanelTakesTheKeysAndHidesTheHighlight) {
  using platform::Key;
  MenuWorld w;
  Keys k(w);
  k.blocker->setActive(true);
  // Neither key may get through: Return would tap a and Escape would raise the quit question.
  w.press(Key::Return);
  w.press(Key::Escape);
  EXPECT_EQ(Keys::taps(k.a), 0);
  EXPECT_FALSE(k.quitPanel->activeSelf());
  EXPECT_FALSE(k.frame->activeSelf());
  EXPECT_EQ(k.keys->highlighted(), nullptr);
  k.blocker->setActive(false);
  // The keys do not have to answer in the very frame the panel closes, so the test gives them
  // three frames first.
  w.frames(3);
  w.press(Key::Return);
  EXPECT_EQ(Keys::taps(k.a), 1);
}

TEST(MenuKeys, ThePressThatClosesABlockingPanelDoesNotAlsoTap) {
  using platform::Key;
  MenuWorld w;
  Keys k(w);
  k.blocker->setActive(true);
  // The panel's own control takes Return in the frame it is pressed and closes.
  w.setKey(Key::Return, true);
  w.frames(1);
  // The panel closes while Return is still held, so the release falls in a menu that is open
  // again. The three frames below give a late tap the chance to show.
  k.blocker->setActive(false);
  w.setKey(Key::Return, false);
  w.frames(3);
  EXPECT_EQ(Keys::taps(k.a), 0);
  // A new press must tap once, which shows that the keys were held back for the old press and not
  // switched off.
  w.press(Key::Return);
  EXPECT_EQ(Keys::taps(k.a), 1);
}

TEST(MenuKeys, AnObjectMadeLaterBlocksByName) {
  using platform::Key;
  MenuWorld w;
  Keys k(w);
  // The name is given before such an object exists, so the keys must look it up while running; a
  // reference in `blockers` could not be set this early.
  k.keys->blockerNames = {"RatingDialog"};
  Node& dialog = w.engine.scenes().activeScene()->createRoot("RatingDialog");
  w.press(Key::Return);
  EXPECT_EQ(Keys::taps(k.a), 0);
  // `dialog` must not be used after this call. With the object gone, its name blocks no longer and
  // Return taps again.
  w.engine.destroy(dialog);
  w.frames(3);
  w.press(Key::Return);
  EXPECT_EQ(Keys::taps(k.a), 1);
}
