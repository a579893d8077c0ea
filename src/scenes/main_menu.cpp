#include "scenes/main_menu.h"

#include <string>
#include <vector>

#include "garage/wallet.h"
#include "level/basla.h"
#include "level/level_selection.h"
#include "level/standing.h"
#include "menus/camera_menu.h"
#include "menus/menu_buttons.h"
#include "menus/menu_keys.h"
#include "menus/menu_texts.h"
#include "online/race_behaviours.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/terrain.h"
#include "platform/text/text3d.h"
#include "platform/ui/canvas.h"
#include "platform/ui/pressable_control.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_text.h"
#include "playerdata/key_actions.h"
#include "playerdata/item_loader.h"
#include "playerdata/settings_toggles.h"
#include "riding/control_mode_pickers.h"
#include "scenes/adverts.h"
#include "scenes/garage_station.h"
#include "scenes/level_previews.h"
#include "scenes/level_table.h"
#include "scenes/menu_parts.h"
#include "scenes/online_station.h"
#include "scenes/showcase.h"

namespace scenes {

using namespace platform;
using namespace menu;

namespace {

// The information panel: how to ride, from the keyboard and a gamepad, in the stored
// language. It stands 1 m in front of the camera's home view (`campoos`), square to it, in
// front of a veil that dims the menu and takes the taps meant for what lies behind; the
// pulsing button of the home board opens it (`buyuKucul`), its close button shuts it
// (`kapat`), and while it shows, "Jump" (Space, gamepad A) starts the menu afresh (`teset`).
// Its contents are laid out in units of 0.1 m.
void addInformationPanel(Kit& kit, Scene& scene, Node& camera, Node& opener, menus::MenuKeys& keys) {
  Node& root = scene.createRoot("InfoPanel");
  root.setRotation(camera.rotation());
  root.setLocalScale({0.1f, 0.1f, 0.1f});
  root.addComponent<menus::campoos>();

  Node& veil = addVeil(root, 1.0f, {40, 30});

  Node& panel = root.addChild("Panel");
  {
    Node& b = panel.addChild("board");
    b.setLocalPosition({0, 0.3f, 0.05f});
    b.addComponent<MeshRenderer>(Mesh::box({12.4f, 7.6f, 0.04f}), kit.board).castShadows = false;
  }
  label(panel, "title", "How to ride", {0, 3.3f}, 0.6f, kGold).addComponent<menus::TableText>().key = "info.title";
  Node& close = button(kit, panel, "kapat", "\u2715", {5.45f, 3.35f}, {0.9f, 0.9f}, 0.5f);
  // The keys are the player's current bindings (the settings can move them); the pad's are fixed.
  static const platform::Input unfilled;
  const platform::Input& in = scene.engine().services().input ? *scene.engine().services().input : unfilled;
  namespace act = playerdata::action;
  struct Line {
    const char *action, *action2, *pad, *key, *text;
  };
  const Line lines[] = {{act::pedal, nullptr, "RT", "info.pedal", "Pedal"},
                        {act::brake, nullptr, "LT", "info.brake", "Brake"},
                        {act::steerLeft, act::steerRight, "LS", "info.steer", "Steer"},
                        {act::handBrake, nullptr, "B", "info.handbrake", "Hand brake"},
                        {act::pause, nullptr, "Start", "info.pause", "Pause"},
                        {act::restart, nullptr, "Y", "info.restart", "Back to the checkpoint"},
                        {act::slowMotion, nullptr, "", "info.slow", "Slow motion"},
                        {act::mainMenu, nullptr, "Back", "info.menu", "Main menu"}};
  float y = 2.25f;
  for (const Line& l : lines) {
    const std::string row = std::string(l.key).substr(5);  // "pedal", "brake"...
    std::string keys = playerdata::keysText(in, l.action);
    if (l.action2) keys += " / " + playerdata::keysText(in, l.action2);
    label(panel, "keys." + row, keys, {-4.3f, y}, 0.34f, kInk);
    label(panel, "pad." + row, l.pad, {-2.5f, y}, 0.36f, {0.7f, 0.8f, 0.9f, 1});
    label(panel, row, l.text, {-1.5f, y}, 0.42f, kInk, TextAnchor::MiddleLeft).addComponent<menus::TableText>().key =
        l.key;
    y -= 0.72f;
  }
  panel.addComponent<menus::teset>();

  auto& pulse = opener.addComponent<menus::buyuKucul>();
  pulse.Panel = &panel;
  pulse.box = &veil;
  opener.addComponent<RectTransform>().sizeDelta = {menus::buyuKucul::kLargest, menus::buyuKucul::kLargest};
  opener.addComponent<menus::SizeAsScale>().reference = menus::buyuKucul::kLargest;
  auto& shut = close.addComponent<menus::kapat>();
  shut.Panel = &panel;
  shut.box = &veil;
  panel.setActive(false);
  veil.setActive(false);
  keys.overlays.push_back({&panel, {&close}});
}

// The settings board's layout: the row captions' left edge, the option columns' centres and
// an option button's size, m in the station's frame, and its captions' em.
constexpr float kLabelX = -3.4f;
constexpr float kColumn[3] = {0.35f, 1.65f, 2.95f};
constexpr Vec2 kOption{1.2f, 0.48f};
constexpr float kOptEm = 0.2f;

// The menu being built: what every station hangs on (the camera's mover, the keys, the
// localisation loader) and where the camera's home view stands.
struct MenuBuilder {
  Scene& scene;
  Kit& kit;
  Node& loaderNode;
  playerdata::ItemLoader& items;
  Node& camNode;
  Vec3 home;
  float homeYaw;
  menus::CameraMenu& cam;
  menus::MenuKeys& keys;

  // The home board: the title and the way to every station.
  void homeStation() {
    const View homeView = viewAt(home, homeYaw, 0, 11, -0.9f);
    Node& homeSt = station(kit, scene, "Station.home", homeView.centre, home, {5.2f, 5.4f});
    label(homeSt, "Title", "TRELVAN", {0, 1.75f}, 1.0f, kInk);
    auto homeButton = [&](const char* name, const char* caption, float y) -> Node& {
      return button(kit, homeSt, name, caption, {0, y}, {3.6f, 0.62f}, 0.36f);
    };
    Node& single = homeButton("Singleplayerr", "Single Player", 0.75f);
    single.addComponent<level::Singleplayerr>();
    Node& multi = homeButton("multiplayerr", "Multiplayer", 0.0f);
    multi.addComponent<online::multiplayerr>();
    Node& settingsButton = homeButton("settingss", "Settings", -0.75f);
    settingsButton.addComponent<menus::settingss>();
    Node& shopButton = homeButton("shopp", "Shop", -1.5f);
    shopButton.addComponent<menus::shopp>();
    // Quit shares the last row with the information button, which pulses to be found.
    Node& quit = button(kit, homeSt, "exitt", "Quit", {-0.4f, -2.25f}, {2.8f, 0.62f}, 0.36f);
    quit.addComponent<menus::exitt>();
    Node& infoButton = button(kit, homeSt, "buyuKucul", "i", {1.49f, -2.25f}, {0.62f, 0.62f}, 0.42f, kGold);
    items.singleplayer = &single;
    items.multiplayer = &multi;
    items.settings = &settingsButton;
    items.shop = &shopButton;
    items.quit = &quit;
    keys.home = {&single, &multi, &settingsButton, &shopButton, &quit, &infoButton};
    addInformationPanel(kit, scene, camNode, infoButton, keys);
    quitQuestion(homeSt, homeView);
  }

  // The question before quitting from the keys: quit, or stay.
  // It covers the whole column of home buttons, 1.2 m in front of the board, so that no
  // second "Quit" shows beside its own and a tap on it reaches none of them.
  void quitQuestion(Node& homeSt, const View& homeView) {
    Node& question = scene.createRoot("QuitPanel");
    question.setPosition(homeView.centre + (home - homeView.centre).normalized() * 1.2f - homeSt.up() * 0.67f);
    question.setRotation(homeSt.rotation());
    {
      questionBoard(kit, question, {4.4f, 3.5f});
      label(question, "ask", "?", {0, 0.7f}, 0.9f, kGold);
      Node& yes = button(kit, question, "exitt.ask", "Quit", {-1.0f, -0.6f}, {1.8f, 0.6f}, 0.32f);
      yes.addComponent<menus::exitt>();
      Node& no = button(kit, question, "kapat.ask", "\u2715", {1.0f, -0.6f}, {1.8f, 0.6f}, 0.36f);
      auto& close = no.addComponent<menus::kapat>();
      close.Panel = &question;
      items.exit = &yes;
      keys.QuitPanel = &question;
      keys.question = {&no, &yes};
    }
    question.setActive(false);
  }

  // The single-player board: the level chooser. Gives its start button's behaviour and its
  // right arrow's, which the launch screen and the online rows follow.
  struct Single {
    level::Basla& basla;
    level::singleSagsol& sol;
  };
  Single singleStation() {
    const View singleView = clearOfGround(scene, viewAt(home, homeYaw + 85, 2.5f, 9.5f, 0.2f), {6.6f, 4.4f});
    cam.SinglePos = &scene.createRoot("SinglePos");
    cam.SinglePos->setPosition(singleView.eye);
    cam.SingleBak = &scene.createRoot("SingleBak");
    cam.SingleBak->setPosition(singleView.centre);
    Node& singleSt = station(kit, scene, "Station.single", singleView.centre, singleView.eye, {6.6f, 4.4f});
    const std::vector<std::shared_ptr<Material>> previews = levelPreviewMaterials();
    const std::vector<int> prices = levelPrices();
    // The start glyph lets the map show through.
    Node& start = button(kit, singleSt, "Basla", "\u25B6", {0, 0.15f}, {3.2f, 2.0f}, 0.7f, {1, 1, 1, 0.5f});
    // The preview is the start button's own renderer: the arrows give it each level's material,
    // whose map the painter keeps drawn for the level shown and its neighbours.
    start.addComponent<MeshRenderer>(previewPlate({3.0f, 1.8f, 0.01f}, 0.01f), previews[0]).castShadows = false;
    auto& basla = start.addComponent<level::Basla>();
    // The lock: a tinted glass over the whole map (the level stays recognisable while it is
    // locked, and a tap anywhere on it buys), with "Buy" on a darker band along its foot that
    // still lets the map show.
    Node& lock = button(kit, singleSt, "satinAl", "", {0, 0.15f}, {3.2f, 2.0f}, 0.42f, kGold);
    lock.setLocalPosition({0, 0.15f, -0.12f});
    lock.find("plate")->getComponent<MeshRenderer>()->setSharedMaterial(
        std::make_shared<Material>(shaders::Unlit, Color{0.03f, 0.03f, 0.05f, 0.4f}));
    Node& band = lock.addChild("band");
    band.setLocalPosition({0, -0.7f, 0.01f});
    band.addComponent<MeshRenderer>(Mesh::box({3.0f, 0.4f, 0.01f}),
                                    std::make_shared<Material>(shaders::Unlit, Color{0.02f, 0.02f, 0.03f, 0.55f}))
        .castShadows = false;
    Node& buyCaption = lock.addChild("caption");
    buyCaption.setLocalPosition({0, -0.7f, -0.01f});
    text3d(buyCaption, "Buy", 0.32f, kGold);
    lock.addComponent<level::satinAl>();
    lock.setActive(false);
    basla.Lock = &lock;
    items.buy = &buyCaption;
    Node& pro = label(singleSt, "pro", "1/" + std::to_string(previews.size()), {0, 1.7f}, 0.36f);
    Node& tag = singleSt.addChild("LevelPara");
    tag.setLocalPosition({0, -1.3f, -0.06f});
    text3d(tag.addChild("price"), std::to_string(prices[0]), 0.34f, kGold, TextAnchor::MiddleLeft)
        .node()
        .setLocalPosition({-0.15f, 0, 0});
    coin(kit, tag, {-0.4f, 0}, 0.14f);
    tag.setActive(false);
    // The weather signs, one shown at a time.
    struct Sign {
      const char* name;
      const char* glyph;
      Color colour;
    };
    const Sign signs[] = {{"Gunesli", "\u2600", kGold},
                          {"Yagmurlu", "\u2602", {0.55f, 0.75f, 1, 1}},
                          {"Karli", "\u2744", {0.85f, 0.95f, 1, 1}},
                          {"Gace", "\u263E", {0.80f, 0.80f, 1, 1}}};
    Node* signNodes[4];
    for (int i = 0; i < 4; ++i) {
      signNodes[i] = &label(singleSt, signs[i].name, signs[i].glyph, {2.45f, 1.7f}, 0.5f, signs[i].colour);
      signNodes[i]->setActive(i == 0);
    }
    Node& left = button(kit, singleSt, "singleSagsol.sol", "\u25C0", {-2.55f, 0.15f}, {0.9f, 0.9f}, 0.5f);
    Node& right = button(kit, singleSt, "singleSagsol.sag", "\u25B6", {2.55f, 0.15f}, {0.9f, 0.9f}, 0.5f);
    auto& sol = left.addComponent<level::singleSagsol>();
    auto& sag = right.addComponent<level::singleSagsol>();
    sag.sag = true;
    for (level::singleSagsol* a : {&sol, &sag}) {
      a->Sİngle = &start;
      a->leveller = previews;
      a->paralar = prices;
      a->LevelPara = &tag;
      a->pro = &pro;
      a->Lock = &lock;
      a->Gunesli = signNodes[0], a->Yagmurlu = signNodes[1], a->Karli = signNodes[2], a->Gace = signNodes[3];
    }
    sol.Diger = &right;
    sag.Diger = &left;
    start.addComponent<LevelPreviewPainter>().shown = [&sag] { return sag.sayi; };
    // Where the player stands on the level shown: its best time beside the counter, its two
    // targets under the map.
    auto& standing = singleSt.addComponent<level::LevelStanding>();
    standing.chooser = &start;
    standing.best = &label(singleSt, "best", "", {-1.9f, 1.7f}, 0.26f, {0.85f, 0.9f, 1, 1});
    standing.targets = &label(singleSt, "targets", "", {0.3f, -1.75f}, 0.2f, kGold);
    setLevelTargets(standing);
    // The level's name over its number.
    label(singleSt, "levelName", "", {0, 2.2f}, 0.42f, kGold).addComponent<menus::LevelName>().shown = [&sag] {
      return sag.sayi;
    };
    Node& backSingle = button(kit, singleSt, "backk.single", "\u2302", {-2.55f, -1.7f}, {0.9f, 0.6f}, 0.42f);
    backSingle.addComponent<menus::backk>();
    keys.single = {&start, &lock, &right, &left, &backSingle};
    return {basla, sol};
  }

  // The online board; its rows follow the level selector `sol` of the single-player board.
  void onlineStation(level::singleSagsol& sol) {
    const View onlineView = clearOfGround(scene, viewAt(home, homeYaw + 150, 2.5f, 9.5f, 1.2f), {6.0f, 4.8f});
    cam.MulitplayerPos = &scene.createRoot("MultiPos");
    cam.MulitplayerPos->setPosition(onlineView.eye);
    cam.MultiBak = &scene.createRoot("MultiBak");
    cam.MultiBak->setPosition(onlineView.centre);
    Node& onlineSt = station(kit, scene, "Station.online", onlineView.centre, onlineView.eye, {6.0f, 4.8f});
    // Matches on the left, the player's own business on the right.
    Node& quick = button(kit, onlineSt, "quickMatch", "Quick Match", {-1.45f, 1.55f}, {2.8f, 0.6f}, 0.26f);
    Node& friends = button(kit, onlineSt, "playWitfFriends", "Invite a Friend", {-1.45f, 0.85f}, {2.8f, 0.6f}, 0.26f);
    Node& inbox = button(kit, onlineSt, "invations", "Invitations", {-1.45f, 0.15f}, {2.8f, 0.6f}, 0.26f);
    Node& group = button(kit, onlineSt, "DavetEt", "Invite 1-3", {1.5f, 1.55f}, {2.7f, 0.6f}, 0.26f);
    group.addComponent<menus::TableText>().key = "online.group";
    Node& addFriend = button(kit, onlineSt, "AddFriend", "Add a Friend", {1.5f, 0.85f}, {2.7f, 0.6f}, 0.26f);
    addFriend.addComponent<menus::TableText>().key = "online.addfriend";
    Node& signOut = button(kit, onlineSt, "CikisYap", "Sign Out", {1.5f, 0.15f}, {2.7f, 0.6f}, 0.26f);
    signOut.addComponent<menus::TableText>().key = "online.signout";
    // An invitation that waits (it came while the player was not searching): from whom, with
    // the way to decline it; the inbox accepts it.
    Node& invitation = onlineSt.addChild("Invitation");
    label(invitation, "caption", "Invitation:", {0.45f, -0.85f}, 0.2f, kGold, TextAnchor::MiddleLeft)
        .addComponent<menus::TableText>()
        .key = "online.invitation";
    label(invitation, "from", "", {0.45f, -1.15f}, 0.2f, kInk, TextAnchor::MiddleLeft);
    Node& decline = button(kit, invitation, "RedEt", "Decline", {0.95f, -1.55f}, {1.1f, 0.42f}, 0.2f);
    decline.addComponent<menus::TableText>().key = "online.decline";
    Node& allBoards = button(kit, invitation, "KabulEt", "Boards", {2.2f, -1.55f}, {1.2f, 0.42f}, 0.2f);
    allBoards.addComponent<menus::TableText>().key = "online.boards";
    items.hizlioyun = &quick;
    items.arkadasoyun = &friends;
    items.gelendavet = &inbox;
    label(onlineSt, "te", "", {0, -0.45f}, 0.24f, kGold);
    for (int i = 0; i < 3; ++i)
      label(onlineSt, "Sira" + std::to_string(i + 1), "", {-2.6f, -0.85f - 0.34f * float(i)}, 0.24f, kInk,
            TextAnchor::MiddleLeft);
    // The services' leaderboard screen (every level's best of the week).
    Node& boards = button(kit, onlineSt, "SkorTahtasi", "Leaderboards", {1.5f, -2.05f}, {2.6f, 0.5f}, 0.24f);
    boards.addComponent<menus::TableText>().key = "online.leaderboards";
    Node& backOnline = button(kit, onlineSt, "backk.online", "\u2302", {-2.45f, -2.05f}, {0.9f, 0.5f}, 0.4f);
    backOnline.addComponent<menus::backk>();
    keys.online = {&quick, &group, &friends, &addFriend, &inbox, &signOut, &decline, &allBoards, &backOnline};
    // The manager, the matchmaking panel and the buttons' links; the rows follow the level
    // selector of the single-player board.
    addOnlineStation(onlineSt, &sol);
    if (Node* searching = onlineSt.find("Panel"))
      if (Node* stop = searching->find("BackMulti")) keys.overlays.push_back({searching, {stop}});
    keys.online.insert(keys.online.end() - 1, &boards);
  }

  // The settings board, and the wind over the lake whose reeds it stirs.
  void settingsStation() {
    const View settingsView = clearOfGround(scene, viewAt(home, homeYaw - 85, 2.5f, 9.5f, 0.2f), {7.4f, 5.6f});
    cam.SettingsPos = &scene.createRoot("SettingsPos");
    cam.SettingsPos->setPosition(settingsView.eye);
    cam.SettingBak = &scene.createRoot("SettingBak");
    cam.SettingBak->setPosition(settingsView.centre);
    Node& setSt = station(kit, scene, "Station.settings", settingsView.centre, settingsView.eye, {7.4f, 5.6f});
    Node* terrain = scene.find("Terrain");
    if (terrain && terrain->getComponent<Terrain>()) terrain->addComponent<playerdata::terraindetail>();
    // The station's name on a tab above the board, in the stored language.
    {
      Node& tab = setSt.addChild("tab");
      tab.setLocalPosition({0, 3.1f, 0.05f});
      tab.addComponent<MeshRenderer>(Mesh::box({3.0f, 0.62f, 0.04f}), kit.board).castShadows = false;
      items.settings2 = &label(setSt, "settings2", "Settings", {0, 3.1f}, 0.34f, kGold);
    }
    const SettingsOptions options = settingsOptions(setSt, terrain);
    float y = options.y;
    y -= kSettingsRow;
    items.language = &rowLabel(setSt, "language", "Language", y);
    // The language button is the loader's own object, made first: put it in its place.
    // It spans the first two option columns; the reset stands in the third.
    loaderNode.setPosition(setSt.transformPoint({(kColumn[0] + kColumn[1]) * 0.5f, y, -0.06f}));
    loaderNode.setRotation(setSt.rotation());
    text3d(loaderNode, "English", 0.23f);
    {
      auto& box = loaderNode.addComponent<BoxCollider>();
      box.isTrigger = true;
      box.size = {2.5f, kOption.y, 0.06f};
      Node& plate = loaderNode.addChild("plate");
      plate.setLocalPosition({0, 0, 0.03f});
      plate.addComponent<MeshRenderer>(Mesh::box({2.5f, kOption.y, 0.02f}), kit.plate).castShadows = false;
    }
    // The erase says what it does and asks first: the question covers the board, its yes
    // (onmouse) erases, its cross or Escape goes back.
    Node& reset = button(kit, setSt, "EraseAll", "\u27F2 Erase all", {kColumn[2], y}, kOption, 0.15f, {1, 0.45f, 0.4f, 1});
    reset.addComponent<menus::TableText>().key = "settings.erase";
    Node& erase = setSt.addChild("ErasePanel");
    erase.setLocalPosition({0, 0, -0.3f});
    {
      questionBoard(kit, erase, {5.4f, 2.6f});
      label(erase, "ask", "Erase all progress?", {0, 0.75f}, 0.3f, kGold).addComponent<menus::TableText>().key =
          "erase.ask";
      label(erase, "what", "Levels, money, riders and settings go back to the first day", {0, 0.25f}, 0.15f)
          .addComponent<menus::TableText>()
          .key = "erase.what";
      Node& yes = button(kit, erase, "onmouse", "\u2714", {-1.0f, -0.6f}, {1.8f, 0.6f}, 0.36f, {1, 0.45f, 0.4f, 1});
      yes.addComponent<menus::onmouse>();
      Node& no = button(kit, erase, "kapat.erase", "\u2715", {1.0f, -0.6f}, {1.8f, 0.6f}, 0.36f);
      no.addComponent<menus::kapat>().Panel = &erase;
      keys.overlays.push_back({&erase, {&no, &yes}});
    }
    reset.addComponent<menus::AskFirst>().Panel = &erase;
    erase.setActive(false);
    Node& backSettings = button(kit, setSt, "backk.settings", "\u2302", {kLabelX + 0.45f, -2.35f}, {0.9f, 0.45f}, 0.36f);
    backSettings.addComponent<menus::backk>();
    // The store's hooks along the foot of the board, beside the way back: rate the game, and
    // the publisher's privacy policy. Their captions are the stored language's.
    Node& rate = button(kit, setSt, "RateButton", "", {-0.55f, -2.35f}, {1.9f, 0.45f}, 0.2f);
    Node& policy = button(kit, setSt, "PolicyLink", "", {1.95f, -2.35f}, {2.9f, 0.45f}, 0.2f);
    addRateAndPolicy(rate, policy);
    keys.settings = options.nodes;
    keys.settings.insert(keys.settings.end(), {&loaderNode, &reset, &rate, &policy, &backSettings});
    // Above low quality the wind stirs the lake's reeds; at low it stays still.
    if (Node* water = scene.find("Water")) {
      Node& wind = scene.createRoot("windzonee");
      wind.setPosition(water->position());
      wind.addChild("WindZone");
      wind.addComponent<playerdata::windzonee>();
    }
  }

  // The settings' option rows, from quality to controls: their buttons in the keys' order,
  // and the last row's height.
  struct SettingsOptions {
    std::vector<platform::Ref<Node>> nodes;
    float y;
  };
  // The settings board's rows, m apart: eight of them between the tab and the foot's buttons.
  static constexpr float kSettingsRow = 0.56f;
  Node& rowLabel(Node& setSt, const char* name, const char* s, float y) {
    return label(setSt, name, s, {kLabelX, y}, 0.25f, kInk, TextAnchor::MiddleLeft);
  }
  Node& option(Node& setSt, const char* name, const char* s, int column, float y) {
    return button(kit, setSt, name, s, {kColumn[column], y}, kOption, kOptEm, kGrey);
  }
  SettingsOptions settingsOptions(Node& setSt, Node* terrain) {
    float y = 2.25f;
    items.quality = &rowLabel(setSt, "quality", "Quality", y);
    Node& low = option(setSt, "loww", "Low", 0, y);
    Node& normal = option(setSt, "golgeli", "Normal", 1, y);
    Node& high = option(setSt, "highh", "High", 2, y);
    auto& lowB = low.addComponent<playerdata::loww>();
    auto& normalB = normal.addComponent<playerdata::golgeli>();
    auto& highB = high.addComponent<playerdata::highh>();
    lowB.Terainn = normalB.Terainn = highB.Terainn = terrain;
    lowB.normal = &normal, lowB.high = &high;
    normalB.low = &low, normalB.high = &high;
    highB.normal = &normal, highB.low = &low;
    items.low = &low, items.normal = &normal, items.high = &high;
    y -= kSettingsRow;
    items.music = &rowLabel(setSt, "music", "Music", y);
    Node& mOn = option(setSt, "musicOn", "On", 0, y);
    Node& mOff = option(setSt, "musicOff", "Off", 1, y);
    mOn.addComponent<playerdata::musicOn>().off = &mOff;
    mOff.addComponent<playerdata::musicOff>().off = &mOn;
    items.onn = &mOn, items.off = &mOff;
    y -= kSettingsRow;
    items.sound = &rowLabel(setSt, "sound", "Sound", y);
    Node& sOn = option(setSt, "soundon", "On", 0, y);
    Node& sOff = option(setSt, "soundoff", "Off", 1, y);
    sOn.addComponent<playerdata::soundon>().off = &sOff;
    sOff.addComponent<playerdata::soundoff>().off = &sOn;
    items.onn2 = &sOn, items.off2 = &sOff;
    y -= kSettingsRow;
    items.vibration = &rowLabel(setSt, "vibration", "Vibration", y);
    Node& vOn = option(setSt, "vibirationOn", "\u2713", 0, y);
    Node& vOff = option(setSt, "vibirationOff", "\u2715", 1, y);
    vOn.addComponent<playerdata::vibirationOn>().Off = &vOff;
    vOff.addComponent<playerdata::vibirationOff>().On = &vOn;
    y -= kSettingsRow;
    rowLabel(setSt, "ghosts", "Ghost", y);
    Node& gOn = option(setSt, "ghostOn", "On", 0, y);
    Node& gOff = option(setSt, "ghostOff", "Off", 1, y);
    gOn.addComponent<playerdata::ghostOn>().off = &gOff;
    gOff.addComponent<playerdata::ghostOff>().off = &gOn;
    y -= kSettingsRow;
    items.diffuculty = &rowLabel(setSt, "diffuculty", "Sensitivity", y);
    Node& s0 = option(setSt, "sensitivity", "\u00D70.5", 0, y);
    Node& s1 = option(setSt, "sens1", "\u00D71", 1, y);
    Node& s2 = option(setSt, "sens2", "\u00D72", 2, y);
    auto& s0b = s0.addComponent<playerdata::sensitivity>();
    auto& s1b = s1.addComponent<playerdata::sens1>();
    auto& s2b = s2.addComponent<playerdata::sens2>();
    s0b.button = &s1, s0b.button1 = &s2;
    s1b.button = &s0, s1b.button1 = &s2;
    s2b.button = &s0, s2b.button1 = &s1;
    y -= kSettingsRow;
    items.control = &rowLabel(setSt, "control", "Controls", y);
    Node& cButtons = option(setSt, "buttonn", "Buttons", 0, y);
    Node& cTilt = option(setSt, "aceloo", "Tilt", 1, y);
    Node& cJoy = option(setSt, "JoyStickk", "Joystick", 2, y);
    auto& cb = cButtons.addComponent<riding::buttonn>();
    auto& ct = cTilt.addComponent<riding::aceloo>();
    auto& cj = cJoy.addComponent<riding::JoyStickk>();
    // The localisation asset has no word for the joystick: the strings table gives it.
    cJoy.addComponent<menus::TableText>().key = "control.joystick";
    cb.tilt = &cTilt, cb.button1 = &cJoy;
    ct.button = &cButtons, ct.button1 = &cJoy;
    cj.button = &cButtons, cj.button1 = &cTilt;
    items.button = &cButtons, items.tilt = &cTilt;
    return {{&low, &normal, &high, &mOn, &mOff, &sOn, &sOff, &vOn, &vOff, &gOn, &gOff, &s0, &s1, &s2, &cButtons, &cTilt, &cJoy},
            y};
  }


  // The screen: the balance, the loading screen, the launch panel.
  void screen(level::Basla& basla) {
    Node& canvas = scene.createRoot("MenuCanvas");
    canvas.tag = "canvas";
    canvas.layer = layers::UI;
    canvas.addComponent<Canvas>();
    canvas.addComponent<RectTransform>().stretch();

    Node& balance = uiNode(canvas, "monney", {1, 0}, {-120, 40}, {200, 56});
    balance.addComponent<Panel>().color = {0.02f, 0.04f, 0.08f, 0.7f};
    uiText(balance, "250", 30, kGold);
    balance.addComponent<garage::monney>();

    Node& loading = uiNode(canvas, "Loading", {0.5f, 0.5f}, {0, 0}, {4000, 3000});
    loading.addComponent<Panel>().color = {0.02f, 0.03f, 0.05f, 1};
    uiText(uiNode(loading, "text", {0.5f, 0.5f}, {0, 0}, {600, 100}), "Loading", 48);
    loading.setActive(false);
    basla.canvas = &loading;

    launchPanel(canvas, loading);
  }

  // At the very start of a launch: how to ride, in one choice (the control mode). It and the
  // loading screen block the keys while they show.
  void launchPanel(Node& canvas, Node& loading) {
    Node& launch = uiNode(canvas, "LaunchPanel", {0.5f, 0.5f}, {0, 0}, {4000, 3000});
    launch.addComponent<Panel>().color = {0.02f, 0.03f, 0.05f, 0.82f};
    Node& choice = uiNode(launch, "control1", {0.5f, 0.5f}, {0, -150}, {900, 80});
    uiText(choice, "Controls", 52);
    auto& choose = launch.addComponent<riding::choose>();
    choose.Panel = &launch;
    struct Choice {
      const char* name;
      const char* caption;
      const char* key;
      Key k;
      float x;
      void (riding::choose::*pick)();
    };
    const Choice choices[] = {{"choose.button", "Buttons", "1", Key::Alpha1, -340, &riding::choose::button},
                              {"choose.accelo", "Tilt", "2", Key::Alpha2, 0, &riding::choose::accelo},
                              {"choose.joy", "Joystick", "3", Key::Alpha3, 340, &riding::choose::joy}};
    for (const Choice& c : choices) {
      Node& b = uiNode(launch, c.name, {0.5f, 0.5f}, {c.x, 20}, {300, 120});
      b.addComponent<Panel>().color = {0.10f, 0.34f, 0.14f, 0.9f};
      Node& caption = uiNode(b, "caption", {0.5f, 0.5f}, {0, -10}, {300, 70});
      uiText(caption, c.caption, 36);
      uiText(uiNode(b, "key", {0.5f, 1}, {0, -18}, {300, 30}), c.key, 22, {0.8f, 0.9f, 0.8f, 1});
      auto& press = b.addComponent<PressableControl>();
      press.keys = {c.k};
      // Return takes the joystick, the mode a first launch starts in.
      if (c.k == Key::Alpha3) press.keys.push_back(Key::Return);
      press.bind([&choose, pick = c.pick] { (choose.*pick)(); });
      if (c.k == Key::Alpha3) caption.addComponent<menus::TableText>().key = "control.joystick";
      if (c.k == Key::Alpha1) items.button1 = &caption;
      if (c.k == Key::Alpha2) items.til1t = &caption;
    }
    items.control1 = &choice;
    launch.setActive(false);
    items.Panel = &launch;
    keys.blockers = {&launch, &loading};
    keys.blockerNames = {"RatingDialog"};
  }
};

}  // namespace

void buildMainMenu(Scene& scene) {
  Kit kit;
  if (auto* audio = scene.engine().services().audio) kit.click = audio->clip("sounds/click");

  // The localisation loader comes first so that the first-launch values are in place before
  // any other creation-time reader of the menu runs. Its own caption is the language button
  // of the settings, placed below once the settings station is known.
  Node& loaderNode = scene.createRoot("ItemLoader");
  auto& items = loaderNode.addComponent<playerdata::ItemLoader>();
  items.menu = true;

  // The mountainside, the lake, the forest and the parked bicycle with its rider.
  ShowcaseOptions backdrop;
  backdrop.texts = false;
  backdrop.ui = false;
  buildShowcase(scene, backdrop);
  Node& camNode = *scene.find("Main Camera");
  const Vec3 home = camNode.position();
  const float homeYaw = camNode.eulerAngles().y;

  // The camera's mover and the menu music.
  auto& cam = camNode.addComponent<menus::CameraMenu>();
  cam.KameraHiz = 2.5f;
  cam.KameraRot = 3.0f;
  auto& music = camNode.addComponent<AudioSource>();
  if (auto* audio = scene.engine().services().audio) music.clip = audio->clip("sounds/music_menu");
  music.loop = true;
  music.volume = 0.6f;

  auto& keys = scene.createRoot("MenuKeys").addComponent<menus::MenuKeys>();
  keys.camera = &cam;
  Node& frame = scene.createRoot("highlight");
  frame.addComponent<MeshRenderer>(Mesh::box({1, 1, 1}), kit.highlight).castShadows = false;
  frame.setActive(false);
  keys.highlight = &frame;

  MenuBuilder menu{scene, kit, loaderNode, items, camNode, home, homeYaw, cam, keys};
  menu.homeStation();
  const MenuBuilder::Single single = menu.singleStation();
  menu.onlineStation(single.sol);
  menu.settingsStation();
  addGarageStation(kit, scene, cam, keys, home, homeYaw);
  menu.screen(single.basla);

  // The run's one advert manager: kept from the first menu, each later menu's copy goes.
  addAdvertManager(scene);
}

}  // namespace scenes
