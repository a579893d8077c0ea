// The input hub on "gameScenario": steering from buttons, tilt and joystick, stamina, the
// drink, the control-mode table, keys, pause, and the control-mode labels.

#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/time.h"
#include "platform/text/text3d.h"
#include "platform/ui/ui_text.h"
#include "playerdata/pref_keys.h"
#include "ride_fixture.h"
#include "riding/control_hub.h"
#include "riding/control_mode_pickers.h"
#include "riding/keyboard_controls.h"

namespace {

namespace keys = playerdata::keys;
using platform::Node;

// Pointers into the loaded scene, null until a load callback fills them. They are plain
// references, so use them only while the RideWorld that loaded the scene is alive.
struct HubScene {
  riding::controlHub* hub = nullptr;
  riding::keyboardControls* kc = nullptr;
  Node *sag = nullptr, *sol = nullptr, *yukari = nullptr, *asagi = nullptr, *joystick = nullptr;
  Node *drinks = nullptr, *percent = nullptr, *bar = nullptr;
};

// GoogleTest makes a new fixture for each test, so world and preferences start fresh every time. A
// test that needs a stored value must set it before build(), because the load follows at once.
class InputHub : public ::testing::Test {
 protected:
  // A negative kontrol leaves the preference absent instead of storing it. The references are
  // assigned inside the load callback, after addComponent, and must stay there: button visibility
  // has to be settled by the time load returns.
  void build(int kontrol = -1) {
    if (kontrol >= 0) world.prefs().setInt(keys::kontrol, kontrol);
    world.load([this](platform::Scene& scene) {
      Node& ui = scene.createRoot("ui");
      s.sag = &ui.addChild("SagBut");
      s.sol = &ui.addChild("SolBut");
      s.yukari = &ui.addChild("YukariBut");
      s.asagi = &ui.addChild("AsagiBut");
      s.joystick = &ui.addChild("JoyStick");
      s.drinks = &ui.addChild("drinks");
      s.drinks->addComponent<platform::UIText>();
      s.percent = &ui.addChild("percent");
      s.percent->addComponent<platform::UIText>();
      s.bar = &ui.addChild("bar");
      Node& g = scene.createRoot("gameScenario");
      g.addChild("exhausted");
      s.hub = &g.addComponent<riding::controlHub>();
      s.kc = &g.addComponent<riding::keyboardControls>();
      s.kc->SagBut = s.sag;
      s.kc->SolBut = s.sol;
      s.kc->YukariBut = s.yukari;
      s.kc->AsagiBut = s.asagi;
      s.kc->JoyStick = s.joystick;
      s.kc->İcecekSayisi = s.drinks;
      s.kc->te = s.percent;
      s.kc->StamiaBar = s.bar;
    });
  }
  // Works only for the drinks and percent nodes, which build() gives a UIText; for another node
  // the lookup result would be dereferenced without a check.
  std::string shown(Node* n) { return n->getComponent<platform::UIText>()->text; }

  ridetest::RideWorld world;
  HubScene s;
};

// An absent preference must behave like mode 0. Mode 5 has no row of its own to follow, so nothing
// is hidden: both flags stay false while the four buttons and the joystick are all visible.
TEST_F(InputHub, ControlModeTable) {
  struct Case {
    int kontrol;  // -1: absent
    bool joy, accelo;
    bool sag, sol, yukari, asagi, joystick;  // visible after creation
  } cases[] = {
      {-1, false, false, true, true, true, true, false}, {0, false, false, true, true, true, true, false},
      {1, false, true, false, false, true, true, false}, {2, true, false, false, false, false, false, true},
      {5, false, false, true, true, true, true, true},
  };
  for (const auto& c : cases) {
    // Each row gets its own world, so neither the stored mode nor a node hidden by the previous
    // row can carry over. The preference goes in before the load, as the checks follow creation
    // without running a frame.
    ridetest::RideWorld w;
    HubScene h;
    if (c.kontrol >= 0) w.prefs().setInt(keys::kontrol, c.kontrol);
    w.load([&](platform::Scene& scene) {
      Node& ui = scene.createRoot("ui");
      h.sag = &ui.addChild("SagBut");
      h.sol = &ui.addChild("SolBut");
      h.yukari = &ui.addChild("YukariBut");
      h.asagi = &ui.addChild("AsagiBut");
      h.joystick = &ui.addChild("JoyStick");
      Node& g = scene.createRoot("gameScenario");
      g.addComponent<riding::controlHub>();
      h.kc = &g.addComponent<riding::keyboardControls>();
      h.kc->SagBut = h.sag;
      h.kc->SolBut = h.sol;
      h.kc->YukariBut = h.yukari;
      h.kc->AsagiBut = h.asagi;
      h.kc->JoyStick = h.joystick;
    });
    SCOPED_TRACE(c.kontrol);
    EXPECT_EQ(h.kc->joy, c.joy);
    EXPECT_EQ(h.kc->Accelo, c.accelo);
    EXPECT_EQ(h.sag->activeSelf(), c.sag);
    EXPECT_EQ(h.sol->activeSelf(), c.sol);
    EXPECT_EQ(h.yukari->activeSelf(), c.yukari);
    EXPECT_EQ(h.asagi->activeSelf(), c.asagi);
    EXPECT_EQ(h.joystick->activeSelf(), c.joystick);
  }
}

// Fifteen frames of 1/60 s are 0.25 s, and at 2 per second that gives 0.5. The next 30 frames
// would add 1.0 and reach 1.5, so the exact 1 also checks the upper limit.
TEST_F(InputHub, ButtonSteeringRampsAtTwoPerSecond) {
  build();
  s.kc->Sag();
  world.frames(15);  // 0.25 s
  EXPECT_NEAR(s.hub->Horizontal, 0.5f, 1e-4f);
  world.frames(30);
  EXPECT_FLOAT_EQ(s.hub->Horizontal, 1);
  // Sag() is still in force here. The value travels from 1 at the same rate: 0.5 s brings it to 0
  // and another 0.5 s to -1, without jumping to the new side.
  s.kc->Sol();  // both held: left wins
  world.frames(30);
  EXPECT_NEAR(s.hub->Horizontal, 0, 1e-4f);
  world.frames(30);
  EXPECT_FLOAT_EQ(s.hub->Horizontal, -1);
  // With both released the value runs back to the centre: -1 plus 0.25 s times 2 is -0.5. The last
  // 30 frames could cover 1.0 with only 0.5 left, so ending at 0 shows that it does not overshoot.
  s.kc->SolKalk();
  s.kc->SagKalk();
  world.frames(15);
  EXPECT_NEAR(s.hub->Horizontal, -0.5f, 1e-4f);
  world.frames(30);
  EXPECT_FLOAT_EQ(s.hub->Horizontal, 0);
}

TEST_F(InputHub, TiltAndJoystickSteering) {
  build(1);
  // Tilt skips the ramp: the sideways reading becomes the steering value within one frame, cut to
  // the range, so 1.7 gives 1.
  world.input.setAcceleration({1.7f, 0, -0.5f}, true);
  world.frames(1);
  EXPECT_FLOAT_EQ(s.hub->Horizontal, 1);
  world.input.setAcceleration({-0.25f, 0, -1}, true);
  world.frames(1);
  // Coming from 1, a ramp of 2 per second would have moved only about 0.03 in this frame; reaching
  // -0.25 shows the reading is taken over directly.
  EXPECT_FLOAT_EQ(s.hub->Horizontal, -0.25f);

  // Mode 2 needs a second world because the mode must be stored before the load. No buttons or
  // labels are wired here, so keyboardControls also has to run with those references null.
  ridetest::RideWorld w2;
  w2.prefs().setInt(keys::kontrol, 2);
  riding::controlHub* hub = nullptr;
  w2.load([&](platform::Scene& scene) {
    Node& g = scene.createRoot("gameScenario");
    hub = &g.addComponent<riding::controlHub>();
    g.addComponent<riding::keyboardControls>();
  });
  w2.input.setAxis("Horizontal", platform::AxisSource::OnScreen, -0.6f);
  w2.frames(1);
  EXPECT_FLOAT_EQ(hub->Horizontal, -0.6f);
}

// A full store of 8 drains by 1 per second while pedalling: after 7.9 s about 0.1 is left and the
// bar's x scale is 0.1 / 8. At 8.1 s the store has run out and the pedal is forced to 0.
TEST_F(InputHub, StaminaLastsEightSecondsAndNeedsANewPress) {
  build();
  s.kc->ileri();
  world.seconds(7.9);
  EXPECT_FLOAT_EQ(s.hub->Vertical, 1);
  EXPECT_NEAR(s.kc->Stamia, 0.1f, 0.02f);
  EXPECT_NEAR(s.bar->localScale().x, 0.1f / 8, 0.003f);
  world.seconds(0.2);
  EXPECT_FLOAT_EQ(s.hub->Vertical, 0);
  // The forced 0 stays although the pedal was never released.
  world.seconds(2);
  EXPECT_FLOAT_EQ(s.hub->Vertical, 0);
  // Two seconds at 0.25 per second bring back nearly 0.5, so stamina is available again and only
  // the missing new press keeps the pedal at 0.
  EXPECT_GT(s.kc->Stamia, 0.4f);
  s.kc->ileri();
  world.frames(1);
  EXPECT_FLOAT_EQ(s.hub->Vertical, 1);
}

// From empty, 31.5 s at 0.25 per second gives 7.875, just short of full. One more second would
// make 8.125, so the exact 8 checks the cap.
TEST_F(InputHub, StaminaRecoversInThirtyTwoSeconds) {
  build();
  s.kc->Stamia = 0;
  world.seconds(31.5);
  EXPECT_LT(s.kc->Stamia, s.kc->eski);
  EXPECT_NEAR(s.kc->Stamia, 31.5f * 0.25f, 0.05f);
  // The percentage is truncated, not rounded: 7.875 of 8 is 98.4 and shows as 98. The label has to
  // follow the value within the same frame.
  EXPECT_EQ(shown(s.percent), std::to_string(int(s.kc->Stamia / 8 * 100)));
  world.seconds(1);
  EXPECT_FLOAT_EQ(s.kc->Stamia, 8);
  EXPECT_EQ(shown(s.percent), "100");
}

// With a count of 0 the call must change nothing: stamina stays at 2, and the stored count does
// not go negative.
TEST_F(InputHub, DrinkRefillsOnlyWithDrinksLeft) {
  world.prefs().setInt(keys::icecek, 0);
  build();
  EXPECT_EQ(shown(s.drinks), "x0");
  s.kc->Stamia = 2;
  s.kc->icecek();
  EXPECT_FLOAT_EQ(s.kc->Stamia, 2);
  EXPECT_EQ(world.prefs().getInt(keys::icecek), 0);
  EXPECT_EQ(shown(s.drinks), "x0");

  // The count is changed after the scene was built, so icecek() has to read the store at the time
  // of the call; a number remembered from creation would still be 0 and refuse the drink.
  world.prefs().setInt(keys::icecek, 3);
  s.kc->icecek();
  EXPECT_FLOAT_EQ(s.kc->Stamia, 8);
  EXPECT_EQ(world.prefs().getInt(keys::icecek), 2);
  EXPECT_EQ(shown(s.drinks), "x2");
}

// The two keys differ on release: restartBike follows L frame by frame, while the pedal value set
// by Alpha2 stays until something else writes it.
TEST_F(InputHub, KeysPedalAndRestart) {
  build();
  world.setKey(platform::Key::Alpha2, true);
  world.setKey(platform::Key::L, true);
  world.frames(1);
  EXPECT_FLOAT_EQ(s.hub->Vertical, 1);
  EXPECT_TRUE(s.hub->restartBike);
  world.setKey(platform::Key::Alpha2, false);
  world.setKey(platform::Key::L, false);
  world.frames(1);
  EXPECT_FLOAT_EQ(s.hub->Vertical, 1);  // nothing resets it on release
  EXPECT_FALSE(s.hub->restartBike);
}

// A tilt reading that is not a number steers straight instead of reaching the record.
TEST_F(InputHub, NonNumberTiltSteersStraight) {
  // The valid reading comes first so that Horizontal is 0.5 before the bad one arrives; the final
  // 0 is then a result and not a value left from creation.
  build(1);
  world.input.setAcceleration({0.5f, 0, -1}, true);
  world.frames(1);
  ASSERT_FLOAT_EQ(s.hub->Horizontal, 0.5f);
  // Comparisons with NaN are false, so limiting the range alone need not stop it.
  world.input.setAcceleration({std::nanf(""), 0, -1}, true);
  world.frames(1);
  EXPECT_FLOAT_EQ(s.hub->Horizontal, 0);
}

// Without an input record on "gameScenario" the parts that do not read it still run: the
// stamina bar and the menu key ("Reset": Backspace).
TEST(InputHubWithoutRecord, StaminaBarAndMenuKeyStillWork) {
  ridetest::RideWorld world;
  bool menuLoaded = false;
  world.engine.scenes().registerScene(0, "menu", [&](platform::Scene&) { menuLoaded = true; });
  riding::keyboardControls* kc = nullptr;
  Node* bar = nullptr;
  world.load([&](platform::Scene& scene) {
    Node& g = scene.createRoot("gameScenario");
    bar = &scene.createRoot("bar");
    kc = &g.addComponent<riding::keyboardControls>();
    kc->StamiaBar = bar;
  });
  // Confirms the setup: without this null the rest would not test the case in question.
  ASSERT_EQ(kc->outsideControls, nullptr);
  // Half of the full 8 gives a bar scale of 0.5. The one frame of recovery adds about 0.004 to the
  // stamina, far inside the tolerance.
  kc->Stamia = 4;
  world.frames(1);
  EXPECT_NEAR(bar->localScale().x, 0.5f, 0.01f);
  world.setKey(platform::Key::Backspace, true);
  world.frames(2);
  EXPECT_TRUE(menuLoaded);
}

// No frame runs between a call and its check, so the handlers must write to the record themselves
// and not leave it to the next update.
TEST_F(InputHub, PedalAndBrakeHandlers) {
  build();
  s.kc->Geri();
  EXPECT_FLOAT_EQ(s.hub->Vertical, -0.3f);
  s.kc->GeriKalk();
  EXPECT_FLOAT_EQ(s.hub->Vertical, 0);
  s.kc->ileri();
  s.kc->ileriKalk();
  EXPECT_FLOAT_EQ(s.hub->Vertical, 0);
}

// The panel is hidden first so that its being active afterwards comes from Pausee(). Pressing the
// pedal matters too: with time running, 30 frames would drain half a unit.
TEST_F(InputHub, PauseStopsTimeOutsideTheOnlineTrack) {
  build();
  Node& panel = world.engine.scenes().activeScene()->createRoot("pause");
  panel.setActive(false);
  s.kc->PausePanel = &panel;
  s.kc->Pausee();
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_FLOAT_EQ(world.engine.time().timeScale(), 0);
  // Paused: frame time 0, the stamina stands still.
  s.kc->ileri();
  const float before = s.kc->Stamia;
  world.frames(30);
  EXPECT_FLOAT_EQ(s.kc->Stamia, before);
}

// Each call exchanges the active states of a and b, so the second call restores the first
// arrangement. The node c is placed at the position of ilkHal.
TEST_F(InputHub, ChangeSwapsAndMoves) {
  build();
  auto* scene = world.engine.scenes().activeScene();
  Node& a = scene->createRoot("a");
  Node& b = scene->createRoot("b");
  Node& c = scene->createRoot("c");
  Node& home = scene->createRoot("home");
  home.setPosition({1, 2, 3});
  b.setActive(false);
  s.kc->a = &a;
  s.kc->b = &b;
  s.kc->c = &c;
  s.kc->ilkHal = &home;
  s.kc->Change();
  EXPECT_FALSE(a.activeSelf());
  EXPECT_TRUE(b.activeSelf());
  EXPECT_EQ(c.position(), (platform::Vec3{1, 2, 3}));
  s.kc->Change();
  EXPECT_TRUE(a.activeSelf());
  EXPECT_FALSE(b.activeSelf());
}

// ---- control-mode labels ----

constexpr platform::Color kWhite{1, 1, 1, 1};
// Labels are created in this colour, so a white one must have been painted by the component under
// test.
constexpr platform::Color kGrey{0.5f, 0.5f, 0.5f, 1};

struct Labels {
  riding::buttonn* buttons = nullptr;
  riding::aceloo* tilt = nullptr;
  riding::JoyStickk* joystick = nullptr;
  riding::choose* chooser = nullptr;
  Node* panel = nullptr;
};

// Each label component receives the nodes of the other two, which lets a tapped label repaint its
// rivals. The chooser sits on the very panel it refers to, so a choice hides its own node.
Labels buildLabels(platform::Scene& scene) {
  Labels l;
  auto label = [&](const char* name) -> Node& {
    Node& n = scene.createRoot(name);
    n.addComponent<platform::Text3D>().color = kGrey;
    return n;
  };
  Node& b = label("buttons");
  Node& t = label("tilt");
  Node& j = label("joystick");
  l.buttons = &b.addComponent<riding::buttonn>();
  l.tilt = &t.addComponent<riding::aceloo>();
  l.joystick = &j.addComponent<riding::JoyStickk>();
  l.buttons->tilt = &t;
  l.buttons->button1 = &j;
  l.tilt->button = &b;
  l.tilt->button1 = &j;
  l.joystick->button = &b;
  l.joystick->button1 = &t;
  l.panel = &scene.createRoot("panel");
  l.chooser = &l.panel->addComponent<riding::choose>();
  l.chooser->Panel = l.panel;
  return l;
}

// Needs a Text3D on the behaviour's own node, so it suits the three label components but not the
// chooser.
platform::Color colorOf(platform::Behaviour* b) { return b->node().getComponent<platform::Text3D>()->color; }

TEST(ControlModeLabels, StoredModeIsWhiteAtCreation) {
  for (int mode : {0, 1, 2}) {
    ridetest::RideWorld w;
    w.prefs().setInt(keys::kontrol, mode);
    Labels l;
    w.load([&](platform::Scene& scene) { l = buildLabels(scene); });
    EXPECT_EQ(colorOf(l.buttons), mode == 0 ? kWhite : kGrey) << mode;
    EXPECT_EQ(colorOf(l.tilt), mode == 1 ? kWhite : kGrey) << mode;
    EXPECT_EQ(colorOf(l.joystick), mode == 2 ? kWhite : kGrey) << mode;
  }
}

// Every tap picks a different mode from the one before, so the tapped label has to turn the
// previously white one grey as well as colour itself.
TEST(ControlModeLabels, TapSelectsAndStores) {
  ridetest::RideWorld w;
  Labels l;
  w.load([&](platform::Scene& scene) { l = buildLabels(scene); });
  const struct {
    platform::Behaviour* tapped;
    int mode;
  } taps[] = {{l.tilt, 1}, {l.joystick, 2}, {l.buttons, 0}};
  for (const auto& t : taps) {
    t.tapped->onTap();
    EXPECT_EQ(w.prefs().getInt(keys::kontrol), t.mode);
    // The casts give the braced list a single element type; three unrelated pointer types could
    // not form one list.
    for (platform::Behaviour* b :
         {static_cast<platform::Behaviour*>(l.buttons), static_cast<platform::Behaviour*>(l.tilt),
          static_cast<platform::Behaviour*>(l.joystick)})
      EXPECT_EQ(colorOf(b), b == t.tapped ? kWhite : kGrey) << t.mode;
  }
}

TEST(ControlModeLabels, FirstChoicePanelStoresAndHides) {
  const struct {
    void (riding::choose::*pick)();
    int mode;
  } cases[] = {{&riding::choose::button, 0}, {&riding::choose::accelo, 1}, {&riding::choose::joy, 2}};
  for (const auto& c : cases) {
    ridetest::RideWorld w;
    // The stored 7 is none of the three results, so the check for mode 0 cannot pass on an
    // untouched or absent value.
    w.prefs().setInt(keys::kontrol, 7);
    Labels l;
    w.load([&](platform::Scene& scene) { l = buildLabels(scene); });
    (l.chooser->*c.pick)();
    EXPECT_EQ(w.prefs().getInt(keys::kontrol), c.mode);
    EXPECT_FALSE(l.panel->activeSelf());
  }
}

}  // namespace
