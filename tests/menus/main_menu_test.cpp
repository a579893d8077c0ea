// The main menu as built: the small components stand where they act and are wired to the
// scene's objects, every tappable object of a station is reached by the keys, the garage's
// bicycle stands on its plinth, and every text of the menu can be shown and fits its button
// in each interface language.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "ads/rate_b.h"
#include "ads/url.h"
#include "garage/rider_choice.h"
#include "menus/menu_buttons.h"
#include "menus/menu_keys.h"
#include "menus/menu_texts.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/text/font_system.h"
#include "platform/text/text3d.h"
#include "playerdata/pref_keys.h"
#include "riding/kelbo_test.h"
#include "scenes/scene_registry.h"
#include "support/menu_world.h"

namespace {

using platform::Node;
using platform::Vec3;
using testsupport::MenuWorld;
namespace keys = playerdata::keys;

// The menu of scene 0 with physics (its parked bicycles cast wheel rays), a fresh store and a
// device whose browser records what it is asked to open. `setUp` runs on the store before
// the menu loads.
struct Menu {
  platform::PhysicsWorld physics;  // outlives the world's scenes
  MenuWorld w;
  std::vector<std::string> opened;

  explicit Menu(const std::function<void(platform::Prefs&)>& setUp = {}) {
    w.engine.services().physics = &physics;
    w.engine.addSubsystem(&physics);
    w.device.setUrlLauncher([this](const std::string& u) {
      opened.push_back(u);
      return true;
    });
    scenes::registerScenes(w.engine.scenes());
    if (setUp) setUp(w.prefs());
    w.engine.scenes().loadSceneNow(0);
    // Past the launch panel of the first frame, as a player taps it away.
    w.frames(1);
    if (Node* launch = find("LaunchPanel")) launch->setActive(false);
    w.frames(3);
  }
  Node* find(const std::string& name) const { return w.engine.find(name); }
  Node& at(const std::string& name) const {
    Node* n = find(name);
    if (!n) throw std::runtime_error("no object " + name);
    return *n;
  }
  menus::MenuKeys& menuKeys() const { return *at("MenuKeys").getComponent<menus::MenuKeys>(); }
  void tap(const std::string& name) {
    menus::MenuKeys::tap(at(name));
    w.frames(1);
  }
};

// The camera's axis and the direction to `p`: their angle, degrees.
float offAxis(const Node& cam, Vec3 p) {
  const Vec3 to = (p - cam.position()).normalized();
  return std::acos(std::clamp(platform::dot(cam.forward(), to), -1.0f, 1.0f)) * 57.2958f;
}

}  // namespace

TEST(MainMenu, TheSmallComponentsStandWhereTheyActAndAreWired) {
  Menu m;
  // Each component on the object named after it, or on the object it serves.
  struct Placed {
    const char* object;
    const char* component;
  };
  const Placed placed[] = {{"buyuKucul", "buyuKucul"},   {"kapat", "kapat"},    {"InfoPanel", "campoos"},
                           {"InfoPanel/Panel", "teset"}, {"ShopBak", "izle"},   {"garage_bike", "ComNoktasi"},
                           {"RateButton", "RateB"},      {"PolicyLink", "url"}, {"backk.settings", "backk"}};
  auto hasComponent = [](const Node& n, const std::string& type) {
    for (const auto& c : n.components())
      if (type == c->typeName()) return true;
    return false;
  };
  m.tap("buyuKucul");  // shows the panel, so that its children can be found by path
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.object);
    Node* n = m.find(p.object);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(hasComponent(*n, p.component)) << p.component;
  }

  // The pulse and the close button deal in the same panel and veil.
  auto* open = m.at("buyuKucul").getComponent<menus::buyuKucul>();
  auto* shut = m.at("kapat").getComponent<menus::kapat>();
  EXPECT_EQ(open->Panel, &m.at("InfoPanel/Panel"));
  EXPECT_EQ(open->box, &m.at("InfoPanel/box"));
  EXPECT_EQ(shut->Panel, open->Panel);
  EXPECT_EQ(shut->box, open->box);

  // The panel stands 1 m ahead of the camera's home view, square to it.
  const Node& cam = platform::Camera::main(m.w.engine)->node();
  const Node& panel = m.at("InfoPanel");
  EXPECT_NEAR((panel.position() - cam.position()).length(), 1.0f, 1e-3f);
  EXPECT_LT(offAxis(cam, panel.position()), 0.1f);
  EXPECT_GT(platform::dot(panel.forward(), cam.forward()), 0.999f);

  // The garage view's target is on the bicycle; the bicycle's centre of mass on its marker.
  Node& bike = m.at("garage_bike");
  EXPECT_EQ(m.at("ShopBak").getComponent<menus::izle>()->izlenecek, bike.find("lookPoint"));
  EXPECT_LT((m.at("ShopBak").position() - bike.find("lookPoint")->position()).length(), 1e-4f);
  auto* com = bike.getComponent<menus::ComNoktasi>();
  ASSERT_NE(com->Com, nullptr);
  EXPECT_EQ(com->Com, bike.getComponent<riding::KelboTest>()->CoM);
  EXPECT_LT((bike.getComponent<platform::RigidBody>()->centerOfMass() - com->Com->localPosition()).length(), 1e-4f);

  // The rate and policy buttons are 3D buttons of the settings board, not of the screen.
  for (const char* name : {"RateButton", "PolicyLink"}) {
    SCOPED_TRACE(name);
    Node& n = m.at(name);
    ASSERT_NE(n.parent(), nullptr);
    EXPECT_EQ(n.parent()->name, "Station.settings");
    EXPECT_NE(n.getComponent<platform::BoxCollider>(), nullptr);
    EXPECT_FALSE(n.getComponent<platform::Text3D>()->text.empty()) << "captioned";
  }
}

TEST(MainMenu, TheInformationPanelOpensPulsingClosesAndTheKeysFollowIt) {
  Menu m;
  Node& panel = m.at("InfoPanel");
  Node* sheet = panel.find("Panel");
  Node* veil = panel.find("box");
  ASSERT_TRUE(sheet && veil);
  EXPECT_FALSE(sheet->activeSelf());
  EXPECT_FALSE(veil->activeSelf());

  // The button pulses: its scale follows the pulsed size, between 159/200 and 1.
  Node& button = m.at("buyuKucul");
  float smallest = 2, largest = 0;
  for (int i = 0; i < 120; ++i) {
    m.w.frames(1);
    smallest = std::min(smallest, button.localScale().x);
    largest = std::max(largest, button.localScale().x);
  }
  EXPECT_NEAR(smallest, 159.0f / 200, 0.01f);
  EXPECT_NEAR(largest, 1.0f, 0.01f);

  // A tap opens panel and veil; the keys walk its close button; Escape closes both.
  menus::MenuKeys& keys = m.menuKeys();
  m.tap("buyuKucul");
  EXPECT_TRUE(sheet->activeSelf());
  EXPECT_TRUE(veil->activeSelf());
  m.w.frames(3);
  ASSERT_NE(keys.highlighted(), nullptr);
  EXPECT_EQ(keys.highlighted()->name, "kapat");
  m.w.press(platform::Key::Escape);
  EXPECT_FALSE(sheet->activeSelf());
  EXPECT_FALSE(veil->activeSelf());
  EXPECT_FALSE(keys.QuitPanel->activeSelf()) << "the same Escape does not also ask before quitting";

  // Return on the highlighted close button closes it, as a tap does.
  m.tap("buyuKucul");
  m.w.frames(3);
  m.w.press(platform::Key::Return);
  EXPECT_FALSE(sheet->activeSelf());
  m.tap("buyuKucul");
  m.tap("kapat");
  EXPECT_FALSE(sheet->activeSelf());
  EXPECT_FALSE(veil->activeSelf());
}

TEST(MainMenu, JumpStartsTheMenuAfreshOnlyWhileThePanelShows) {
  Menu m;
  platform::Scene* first = m.w.engine.scenes().activeScene();
  m.w.press(platform::Key::Space);
  EXPECT_EQ(m.w.engine.scenes().activeScene(), first) << "Space elsewhere in the menu is not Jump's";
  m.tap("buyuKucul");
  m.w.press(platform::Key::Space);
  m.w.frames(1);
  EXPECT_EQ(m.w.engine.scenes().activeSceneIndex(), 0);
  EXPECT_NE(m.w.engine.scenes().activeScene(), first) << "a new menu";
  EXPECT_FALSE(m.menuKeys().overlays.front().Panel->activeSelf());
}

TEST(MainMenu, TheQuestionsStayButtonTakesTheQuestionBack) {
  Menu m;
  m.w.press(platform::Key::Escape);
  ASSERT_TRUE(m.menuKeys().QuitPanel->activeSelf());
  m.tap("kapat.ask");
  EXPECT_FALSE(m.menuKeys().QuitPanel->activeSelf());
  EXPECT_FALSE(m.w.device.quitRequested());
}

TEST(MainMenu, TheKeysReachEveryTappableObjectOfEachStation) {
  Menu m;
  m.tap("buyuKucul");  // the information panel's buttons show
  menus::MenuKeys& keys = m.menuKeys();
  m.at("Station.online").find("Panel")->setActive(true);  // the matchmaking panel, as when searching
  std::map<std::string, std::vector<platform::Ref<Node>>> stations = {
      {"Station.home", keys.home},         {"Station.single", keys.single}, {"Station.online", keys.online},
      {"Station.settings", keys.settings}, {"Station.garage", keys.garage}, {"InfoPanel", {}}};
  // The panels' buttons count for the station (or the panel root) they stand on.
  for (const auto& o : keys.overlays)
    for (auto& [name, group] : stations)
      if (o.Panel->isChildOf(m.at(name))) group.insert(group.end(), o.buttons.begin(), o.buttons.end());
  // A tappable object: a tap area with a behaviour that answers taps, i.e. any behaviour
  // but the followers and displays the menu also hangs on buttons.
  const std::set<std::string> notTapped = {"SizeAsScale", "TableText", "LinkCaption", "RowCaption", "money"};
  for (const auto& [name, group] : stations) {
    SCOPED_TRACE(name);
    const std::set<Node*> reached(group.begin(), group.end());
    int tappable = 0;
    for (platform::BoxCollider* box : m.at(name).getComponentsInChildren<platform::BoxCollider>(true)) {
      Node& n = box->node();
      bool behaves = false;
      for (const auto& c : n.components()) behaves = behaves || (c->isBehaviour() && !notTapped.count(c->typeName()));
      if (!behaves) continue;
      ++tappable;
      EXPECT_TRUE(reached.count(&n)) << n.name << " is not reached by the keys";
    }
    EXPECT_GT(tappable, 0);
  }
  // The language button is the loader's own root object, placed on the settings board.
  EXPECT_TRUE(std::count(keys.settings.begin(), keys.settings.end(), &m.at("ItemLoader")));
}

TEST(MainMenu, ThePolicyLinkOpensThePageAndTheRateButtonSounds) {
  Menu m;
  m.tap("PolicyLink");
  ASSERT_EQ(m.opened.size(), 1u);
  EXPECT_EQ(m.opened[0], ads::url::kPolicyAddress);
  m.tap("RateButton");
  EXPECT_TRUE(m.at("RateButton").getComponent<platform::AudioSource>()->isPlaying());
}

TEST(MainMenu, TheGarageBicycleStandsOnItsPlinthAndTheRowsNameTheirItems) {
  Menu m([](platform::Prefs& p) {
    p.setInt(keys::ilkBas, 1);  // a store past its first launch
    p.setInt(keys::money, 250);
    p.setInt(keys::dil, 3);
    p.setInt(keys::level(1), 1);
    p.setInt(keys::acilanAdam, 3);
    p.setInt(keys::adam(3), 1);
  });
  m.w.frames(30);
  Node& plinth = m.at("garage_stand");
  const auto* box = plinth.getComponent<platform::BoxCollider>();
  const float top = plinth.position().y + box->size.y * 0.5f;
  for (const char* wheel : {"wheel_front", "wheel_rear"}) {
    SCOPED_TRACE(wheel);
    Node* w = m.at("garage_bike").find(std::string(wheel[6] == 'f' ? "coll_front_wheel/" : "coll_rear_wheel/") + wheel);
    ASSERT_NE(w, nullptr);
    // The tyre's lowest point (0.34 m below the hub) on the plinth's top, sunk at most 2 cm.
    const float bottom = w->position().y - 0.34f;
    EXPECT_LE(bottom, top + 0.005f);
    EXPECT_GE(bottom, top - 0.02f);
    // Over the plinth, not beside it.
    const Vec3 local = plinth.inverseTransformPoint(w->position());
    EXPECT_LT(std::abs(local.x), box->size.x * 0.5f);
    EXPECT_LT(std::abs(local.z), box->size.z * 0.5f);
  }

  // The captions name the item each row shows, starting from the one in use.
  auto caption = [&](const char* n) { return m.at(n).getComponent<platform::Text3D>()->text; };
  EXPECT_EQ(caption("adamCaption"), "Rider 4");
  EXPECT_EQ(caption("renkCaption"), "Colour 1");
  m.tap("adamSec.sag");
  EXPECT_EQ(caption("adamCaption"), "Rider 5");
  m.tap("PisikletSec.sol");
  EXPECT_EQ(caption("renkCaption"),
            "Colour " + std::to_string(m.at("PisikletSec.sol").getComponent<garage::PisikletSec>()->col.size()));
  m.tap("ItemLoader");  // English → French
  m.w.frames(1);
  EXPECT_EQ(caption("adamCaption"), "Pilote 5");
}

namespace {

platform::FontSystem& fonts() {
  static platform::FontSystem f;
  return f;
}

}  // namespace

TEST(MainMenu, EveryTextShowsAndFitsItsButtonInEveryLanguage) {
  for (int dil = 1; dil <= 10; ++dil) {
    SCOPED_TRACE("dil " + std::to_string(dil));
    Menu m([dil](platform::Prefs& p) {
      p.setInt(keys::ilkBas, 1);
      p.setInt(keys::dil, dil);
      p.setInt(keys::level(1), 1);
    });
    m.tap("buyuKucul");
    for (const char* root : {"Station.home", "Station.single", "Station.online", "Station.settings", "Station.garage",
                             "InfoPanel", "ItemLoader"}) {
      for (platform::Text3D* t : m.at(root).getComponentsInChildren<platform::Text3D>(true)) {
        SCOPED_TRACE(t->node().name + ": \"" + t->text + "\"");
        auto layout = t->layout(fonts());
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->missing, 0);
        // A button's caption within its tap area, with 0.04 of its width to spare each side.
        const auto* box = t->node().getComponent<platform::BoxCollider>();
        if (!box) continue;
        const float width = layout->width * t->unitsPerPixel();
        EXPECT_LE(width, box->size.x * 0.92f);
      }
    }
  }
}

TEST(MainMenu, TextsBeyondTheAssetFollowTheLanguageAsItChanges) {
  Menu m([](platform::Prefs& p) {
    p.setInt(keys::ilkBas, 1);
    p.setInt(keys::dil, 10);  // Russian; the language button's next is 1, Turkish
    p.setInt(keys::level(1), 1);
  });
  auto text = [&](const char* name) { return m.at(name).getComponent<platform::Text3D>()->text; };
  struct Expect {
    const char* object;
    const char* russian;
    const char* turkish;
  };
  const Expect table[] = {{"JoyStickk", "Джойстик", "Joystick"},
                          {"SkorTahtasi", "Таблицы лидеров", "Skor tabloları"},
                          {"RateButton", "\u2605 Оценить", "\u2605 Oy ver"},
                          {"PolicyLink", "Конфиденциальность", "Gizlilik politikası"},
                          {"adamCaption", "Гонщик 1", "Sürücü 1"},
                          {"renkCaption", "Цвет 1", "Renk 1"}};
  for (const Expect& e : table) EXPECT_EQ(text(e.object), e.russian) << e.object;
  EXPECT_EQ(text("settings2"), "Настройки") << "the settings board's tab, from the asset";
  m.tap("ItemLoader");
  m.w.frames(1);
  for (const Expect& e : table) EXPECT_EQ(text(e.object), e.turkish) << e.object;
  EXPECT_EQ(text("settings2"), "Ayarlar");
  m.tap("buyuKucul");
  EXPECT_EQ(m.at("InfoPanel").find("Panel/title")->getComponent<platform::Text3D>()->text, "Nasıl sürülür");
}

TEST(MainMenu, TheGamepadsAOpensThePanelWithoutAlsoStartingTheMenuAfresh) {
  Menu m;
  menus::MenuKeys& keys = m.menuKeys();
  m.w.press(platform::Key::UpArrow);  // from the first home button back round to the last, "i"
  ASSERT_NE(keys.highlighted(), nullptr);
  ASSERT_EQ(keys.highlighted()->name, "buyuKucul");
  platform::Scene* first = m.w.engine.scenes().activeScene();
  // The pad's A is "Submit" and "Jump" at once, as Return and Space together are.
  m.w.setKey(platform::Key::Return, true);
  m.w.setKey(platform::Key::Space, true);
  m.w.frames(1);
  m.w.setKey(platform::Key::Return, false);
  m.w.setKey(platform::Key::Space, false);
  m.w.frames(3);
  EXPECT_EQ(m.w.engine.scenes().activeScene(), first);
  EXPECT_TRUE(keys.overlays.front().Panel->activeSelf());
}
