#include "scenes/level_hud.h"

#include <algorithm>
#include <memory>
#include <string>

#include "level/carp_algila.h"
#include "level/finish.h"
#include "level/gerisay.h"
#include "level/level_selection.h"
#include "level/resettt.h"
#include "level/scene_numbers.h"
#include "level/standing.h"
#include "level/zaman.h"
#include "menus/menu_texts.h"
#include "platform/ads/interstitials.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "playerdata/key_actions.h"
#include "platform/ui/pressable_control.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_text.h"
#include "riding/kelbo_test.h"
#include "riding/keyboard_controls.h"
#include "scenes/chase_camera.h"
#include "scenes/hud_parts.h"
#include "scenes/level_labels.h"
#include "scenes/level_previews.h"
#include "scenes/riding_hud.h"

namespace scenes {

using platform::Color;
using platform::Node;
using platform::Vec2;
using platform::Vec3;
using namespace hud;

namespace {

constexpr int kGlyph = 46;  // px: a glyph in place of a word on a wide button

platform::PressableControl& control(Node& n) { return *n.getComponent<platform::PressableControl>(); }

Node& panel(Node& parent, const char* name, Vec2 topLeft, Vec2 size, Color color) {
  Node& n = element(parent, name, topLeft, size);
  auto& p = n.addComponent<platform::Panel>();
  p.color = color;
  p.raycastTarget = false;
  return n;
}

// A wide button with a word (or, larger, a glyph) on it, for the panels.
Node& wordButton(const Kit& kit, Node& parent, const char* name, Vec2 topLeft, const char* word, Color tint,
                 int size = 30) {
  Node& n = element(parent, name, topLeft, {260, 64});
  n.addComponent<platform::Panel>().color = tint;
  label(fillChild(n, "label"), word, size);
  n.addComponent<platform::PressableControl>();
  (void)kit;
  return n;
}

// A small press button with a word or glyph on it.
Node& smallButton(Node& parent, const char* name, Vec2 topLeft, Vec2 size, const char* word, Color tint) {
  Node& n = element(parent, name, topLeft, size);
  n.addComponent<platform::Panel>().color = tint;
  label(fillChild(n, "label"), word, 34);
  n.addComponent<platform::PressableControl>();
  return n;
}

// The level-end chooser under the finish panel's buttons (`levelSon` on its lock overlay):
// the arrows, the level's preview with its number, and while the level is locked the lock
// with its price and buy button; RIDE loads the level shown. It starts on the level ridden.
// Returns the buy button's word.
// `top`: pixels from the panel's top to the counter; the chooser is 234 pixels tall.
Node& addLevelChooser(platform::Scene& scene, Node& fin, const Kit& kit, float top) {
  const int current = std::clamp(scene.buildIndex() - 1, 0, level::kLevelCount - 1);
  const auto images = levelPreviewImages();
  const auto prices = levelPrices();
  const int count = int(images.size());
  Node& counter = element(fin, "levelSon.text", {180, top}, {320, 44});
  label(counter, std::to_string(current + 1) + "/" + std::to_string(count), 32);
  Node& preview = element(fin, "levelSon.preview", {180, top + 48}, {320, 110});
  auto& picture = preview.addComponent<platform::RawImage>();
  picture.texture = images[size_t(current)];
  picture.raycastTarget = false;
  // Dark enough for the price and BUY, light enough that the map shows through.
  Node& lock = panel(fin, "levelSon", {180, top + 48}, {320, 110}, {0.02f, 0.02f, 0.03f, 0.6f});
  Node& dollar = element(lock, "dollar", {10, 23}, {150, 64});
  label(dollar, std::to_string(prices[size_t(current)]), 34, Color(1, 0.82f, 0.25f, 1));
  Node& buy = smallButton(lock, "levelSon.KilitAc", {170, 23}, {140, 64}, "Buy", {0.45f, 0.32f, 0.05f, 0.9f});
  buy.find("label")->getComponent<platform::UIText>()->fontSize = 28;
  auto& son = lock.addComponent<level::levelSon>();
  son.deger = current;
  son.image = images;
  son.Tiklanacak = &preview;
  son.text = &counter;
  son.dollar = &dollar;
  son.leveldeger = prices;
  auto& painter = preview.addComponent<LevelPreviewPainter>();
  painter.shown = [&son] { return son.deger; };
  painter.shape = PreviewShape::Panel;
  // The level's name along the foot of its preview, over the lock.
  Node& nameBand = panel(fin, "levelSon.nameBand", {180, top + 48 + 76}, {320, 34}, {0.02f, 0.02f, 0.03f, 0.55f});
  Node& name = element(nameBand, "levelSon.name", {0, 0}, {320, 34});
  label(name, "", 24, Color(1, 0.82f, 0.25f, 1));
  name.addComponent<menus::LevelName>().shown = [&son] { return son.deger; };
  control(buy).bind([&son] { son.KilitAc(); });
  control(smallButton(fin, "levelSon.Sol", {60, top + 48}, {100, 110}, "\u25C0", {0.06f, 0.08f, 0.11f, 0.8f}))
      .bind([&son] { son.Sol(); });
  control(smallButton(fin, "levelSon.Sag", {520, top + 48}, {100, 110}, "\u25B6", {0.06f, 0.08f, 0.11f, 0.8f}))
      .bind([&son] { son.Sag(); });
  control(wordButton(kit, fin, "levelSon.Yukle", {210, top + 170}, "\u25B6", {0.10f, 0.34f, 0.14f, 0.85f}, kGlyph))
      .bind([&son] { son.Yukle(); });
  // Where the player stands on the level shown: its best time left of the counter, its two
  // targets along the foot of the map (over the lock, which leaves them readable).
  auto& standing = fin.addComponent<level::LevelStanding>();
  standing.chooser = &lock;
  standing.best = &element(fin, "levelSon.best", {10, top}, {165, 44});
  label(*standing.best, "", 22, Color(0.85f, 0.9f, 1, 1), platform::TextAnchor::MiddleRight);
  standing.targets = &element(fin, "levelSon.targets", {180, top + 130}, {320, 28});
  label(*standing.targets, "", 18, Color(1, 0.82f, 0.25f, 1));
  setLevelTargets(standing);
  const platform::Prefs* prefs = scene.engine().services().prefs;
  lock.setActive(!prefs || prefs->getInt("Level" + std::to_string(current + 1)) != 1);
  return *buy.find("label");
}

void clip(platform::Scene& scene, std::shared_ptr<platform::AudioClip>& out, const char* name) {
  if (platform::AudioSystem* audio = scene.engine().services().audio) out = audio->clip(name);
}

}  // namespace

void GoFlash::update() {
  if (!countdown || !text) return;
  if (!shown_ && countdown->Basladi) {
    shown_ = true;
    text->setActive(true);
  }
  if (shown_ && text->activeSelf()) {
    since_ += time().unscaledDeltaTime();
    if (since_ > seconds) text->setActive(false);
  }
}

void NoticeTimeout::update() {
  if (!notice || !notice->activeSelf()) {
    shownFor_ = 0;
    return;
  }
  shownFor_ += time().unscaledDeltaTime();
  if (shownFor_ > seconds) notice->setActive(false);
}

void CrashView::lateUpdate() {
  auto* cam = node().getComponent<platform::Camera>();
  if (!cam || !target || !ridingView) return;
  const bool riding = ridingView->activeInHierarchy();
  if (riding) {
    lastRidingEye_ = ridingView->position();
    if (cam->enabled()) cam->setEnabled(false);
    return;
  }
  if (!cam->enabled()) {
    wanted_ = lastRidingEye_ + Vec3{0, lift, 0};
    cam->setEnabled(true);
  }
  // The rider where it lies, once thrown off; the bicycle until then.
  Vec3 at = target->position();
  if (Node* doll = engine().find("char_ragDoll(Clone)"))
    if (Node* hips = doll->findDeep("Hips")) at = hips->position();
  Vec3 eye = wanted_;
  const Vec3 off = eye - at;
  if (off.length() > keepWithin) eye = at + off.normalized() * keepWithin;
  // The line to the rider clear; the place kept is the wanted one, so the view steps back out
  // once the body has slid past what stood between.
  const std::vector<ViewOccluder> none;
  const Vec3 shown = clearView(engine().services().physics, ridingCamera ? ridingCamera->occluders : none, at + Vec3{0, 0.5f, 0},
                               eye, viewLookThroughMask(), 0.35f, 1.0f);
  wanted_ = eye;
  node().setPosition(shown);
  const Vec3 look = at - shown;
  if (look.lengthSquared() > 1e-4f) node().setRotation(platform::Quat::lookRotation(look, Vec3::up()));
}

void addCrashView(platform::Scene& scene, Node& bike) {
  Node& n = scene.createRoot("CrashCamera");
  n.tag = "MainCamera";
  auto& cam = n.addComponent<platform::Camera>();
  cam.fieldOfView = 55;
  cam.nearClipPlane = 0.1f;
  cam.farClipPlane = 900;
  cam.setEnabled(false);
  auto& view = n.addComponent<CrashView>();
  view.target = &bike;
  view.ridingView = bike.find("chase_camera");
  if (view.ridingView) view.ridingCamera = view.ridingView->getComponent<ChaseCamera>();
}

namespace {

// The level's screens being built on the riding canvas: what they hang on and the words
// they bind to the player's language.
struct LevelHudBuilder {
  platform::Scene& scene;
  const Kit& kit;
  riding::keyboardControls& controls;
  riding::KelboTest& bike;
  level::finish& finishLine;
  Node& crashSensor;
  bool raceTrack;
  RidingHud& ride;
  Node& canvas;
  LevelLabels& words;

  // The race canvas's panels sit at child indices 14 and 15: straight after the riding
  // controls, in front of the pause panel (which moves to the end below). A loser sees both
  // at the end of a race, one under the other.
  // Gives the opponent-finished panel, or null off the race track.
  Node* racePanels() {
    Node* opponentDone = nullptr;
    if (raceTrack) {
      Node& over = panel(canvas, "MatchOverPanel", {kW * 0.5f - 320, 560}, {640, 130}, {0.03f, 0.04f, 0.06f, 0.8f});
      words.matchOver = &element(over, "text", {0, 25}, {640, 80});
      label(*words.matchOver, "MATCH OVER", 56);
      over.setActive(false);
      // The opponent is through: the race's outcome in words (RaceOutcome writes them).
      Node& done = panel(canvas, "OpponentFinishedPanel", {kW * 0.5f - 320, 160}, {640, 100}, {0.03f, 0.04f, 0.06f, 1});
      label(element(done, "text", {0, 10}, {640, 80}), "", 52).wrap = false;
      done.setActive(false);
      opponentDone = &done;
      // The lead display's text ("1st :12.m"), under the run timer; multiMesafe writes it.
      label(element(canvas, "LeadText", {kW * 0.5f - 200, 90}, {400, 60}), "", 40);
      ride.pausePanel->setParent(nullptr, false);
      ride.pausePanel->setParent(&canvas, false);
    }
    return opponentDone;
  }

  // The countdown: a big number in the middle of the screen, then the "GO".
  void countdown() {
    auto& voice = canvas.addComponent<platform::AudioSource>();
    voice.playOnAwake = false;
    // Each on a dark disc of its own: whatever the camera sees behind (the START banner's
    // word, snow, the lamp's glare) never shows through the digits.
    auto backing = [this](Node& n) {
      auto& disc = n.addComponent<platform::RawImage>();
      disc.texture = kit.disc;
      disc.color = {0.02f, 0.03f, 0.05f, 0.85f};
      disc.raycastTarget = false;
    };
    Node& countdownPanel = element(canvas, "Countdown", {kW * 0.5f - 110, kH * 0.5f - 170}, {220, 200});
    backing(countdownPanel);
    Node& count = element(countdownPanel, "count", {0, 0}, {220, 200});
    auto& countText = label(count, "9", 150, Color(1, 0.86f, 0.2f, 1));
    countText.raycastTarget = false;
    auto& countdown = canvas.addComponent<level::gerisay>();
    countdown.te = &count;
    clip(scene, countdown.uc, "sounds/count_three");
    clip(scene, countdown.iki, "sounds/count_two");
    clip(scene, countdown.bir, "sounds/count_one");
    clip(scene, countdown.go, "sounds/count_go");
    if (raceTrack) countdown.Basla = false;
    Node& goText = element(canvas, "GoText", {kW * 0.5f - 200, kH * 0.5f - 170}, {400, 200});
    backing(goText);
    label(fillChild(goText, "text"), "GO", 150, Color(0.35f, 1, 0.35f, 1));
    goText.setActive(false);
    auto& flash = canvas.addComponent<GoFlash>();
    flash.countdown = &countdown;
    flash.text = &goText;
  }

  // The run timer, top middle.
  void runTimer() {
    Node& timeBack = panel(canvas, "RunTimeBack", {kW * 0.5f - 130, kMargin}, {260, 58}, {0.04f, 0.05f, 0.07f, 0.55f});
    Node& runTime = element(timeBack, "RunTime", {0, 0}, {260, 58});
    label(runTime, "00:00:00", 40);
    controls.zaman = &runTime;
    controls.Canvas = &canvas;
  }

  // Slow motion, left under the drink: the button, its charges and the bar of the one running.
  void slowMotion() {
    Node& slow = roundButton(kit, canvas, "SlowButton", {kMargin, kDrinkTop + 80}, 68, "◷", {0.18f, 0.16f, 0.42f, 0.6f});
    Node& slowCount = element(canvas, "SlowCount", {kMargin + 76, kDrinkTop + 80}, {90, 68});
    label(slowCount, "x3", 28, Color::white(), platform::TextAnchor::MiddleLeft);
    Node& slowFrame = panel(canvas, "SlowFrame", {kMargin, kDrinkTop + 154}, {200, 12}, {0.04f, 0.05f, 0.07f, 0.6f});
    Node& slowBar = slowFrame.addChild("SlowBar");
    slowBar.layer = platform::layers::UI;
    auto& barRect = slowBar.addComponent<platform::RectTransform>();
    barRect.stretch(2);
    barRect.pivot = {0, 0.5f};
    barRect.anchoredPosition = {2, 0};
    auto& barImage = slowBar.addComponent<platform::RawImage>();
    barImage.color = {0.62f, 0.55f, 1.0f, 0.95f};
    barImage.raycastTarget = false;
    slowBar.setLocalScale({0, 1, 1});
    auto& slowMotion = slow.addComponent<level::zaman>();
    slowMotion.te = &slowCount;
    slowMotion.image = &slowBar;
    control(slow).bind([z = &slowMotion] { z->SlowMotion(); });
    control(slow).keys = actionKeysOf(slow, playerdata::action::slowMotion);
  }

  // The checkpoint notice, shown after a crash past a checkpoint while adverts are on: the
  // restart brings the rider back to the checkpoint (its title, beside the restart glyph),
  // and the notice offers an advert (a short video) or OK to carry on.
  void checkpointNotice() {
    Node& notice = panel(canvas, "CheckpointNotice", {kW * 0.5f - 320, 96}, {640, 150}, {0.95f, 0.62f, 0.08f, 0.88f});
    const Color ink{0.08f, 0.08f, 0.1f, 1};
    label(element(notice, "icon", {16, 10}, {56, 56}), "↻", 40, ink);
    words.checkpoint = &element(notice, "checkpoint", {72, 10}, {496, 56});
    label(*words.checkpoint, "Checkpoint", 36, ink).wrap = false;
    const Color dark{0.08f, 0.08f, 0.1f, 0.88f};
    Node& watch = smallButton(notice, "watchForCheack", {24, 78}, {260, 56}, "Watch Video", dark);
    words.watchForCheack = watch.find("label");
    words.watchForCheack->getComponent<platform::UIText>()->fontSize = 26;
    words.kisavideo = &element(notice, "kisavideo", {294, 78}, {194, 56});
    label(*words.kisavideo, "Short Video", 20, ink, platform::TextAnchor::MiddleLeft).wrap = false;
    Node& ok = smallButton(notice, "ok", {496, 78}, {120, 56}, "OK", dark);
    words.ok = ok.find("label");
    words.ok->getComponent<platform::UIText>()->fontSize = 28;
    Node* shown = &notice;
    platform::Engine* engine = &scene.engine();
    control(watch).bind([shown, engine] {
      if (platform::Interstitials* ads = engine->services().interstitials) ads->InsterstitialGoster();
      shown->setActive(false);
    });
    control(ok).bind([shown] { shown->setActive(false); });
    notice.setActive(false);
    auto& timeout = canvas.addComponent<NoticeTimeout>();
    timeout.notice = &notice;
    timeout.seconds = 6;
    if (auto* detector = crashSensor.getComponent<level::carpAlgila>()) detector->Checkkk = &notice;
  }

  // The pause panel's actions, on "gameScenario": its manager, which the finish panel's
  // buttons share.
  level::resettt& pauseActions() {
    Node& game = controls.node();
    auto& menu = game.addComponent<level::resettt>();
    menu.PuasePanel = ride.pausePanel;
    menu.GameScenerio = &game;
    menu.finis = &finishLine.node();
    level::resettt* m = &menu;
    riding::KelboTest* k = &bike;
    auto& resume = control(*ride.resume);
    resume.onPress.clear();
    resume.bind([m] { m->Play(); });
    Node& pp = *ride.pausePanel;
    const float row = kH * 0.5f + 150;
    control(wordButton(kit, pp, "ReloadButton", {kW * 0.5f - 410, row}, "\u27F2", {0.15f, 0.2f, 0.3f, 0.85f}, kGlyph))
        .bind([m] { m->Reserr(); });
    // A run again in the same scene: the finish line switched the crash detector off, and the
    // new run needs it back.
    Node* sensor = &crashSensor;
    Node& fromStart =
        wordButton(kit, pp, "FromStartButton", {kW * 0.5f - 130, row}, "Restart", {0.15f, 0.2f, 0.3f, 0.85f});
    words.resstart = fromStart.find("label");
    control(fromStart).bind([m, k, sensor] {
      m->PlayerRes();
      m->finisSifirla();
      sensor->setActive(true);
      k->Restart();
    });
    control(wordButton(kit, pp, "PauseMenuButton", {kW * 0.5f + 150, row}, "\u2302", {0.3f, 0.12f, 0.1f, 0.85f}, kGlyph))
        .bind([m] { m->MainMenu(); });
    return menu;
  }

  // The finish panel: the final time, the balance, ride again or back to the menu. The race
  // track's is the race's end, without balance or level chooser, in the band between the
  // opponent-finished panel above and the match-over panel below, so that all three show.
  // A level's stands below the run timer.
  void finishPanel(level::resettt& menu, Node* opponentDone) {
    level::resettt* m = &menu;
    riding::KelboTest* k = &bike;
    Node* sensor = &crashSensor;
    struct FinishLayout {
      Vec2 at, size;
      float title, time, balance, buttons, chooser;  // tops of the rows, pixels from the panel's top
    };
    const FinishLayout fl = raceTrack ? FinishLayout{{kW * 0.5f - 340, 270}, {680, 280}, 10, 80, 0, 190, 0}
                                      : FinishLayout{{kW * 0.5f - 340, 96}, {680, 548}, 10, 78, 158, 222, 300};
    Node& fin = panel(canvas, "FinishPanel", fl.at, fl.size, {0.03f, 0.04f, 0.06f, 0.78f});
    Node& finTime = element(fin, "time", {0, fl.time}, {680, 80});
    // The race's end shows no time of its own (the stopped run timer above still shows it).
    label(finTime, raceTrack ? "" : "00:00:00", 64);
    Node* balance = nullptr;
    if (raceTrack) {
      // The race's end: the outcome instead of the title, and no balance (a race pays nothing).
      words.youwin = &element(fin, "youwin", {0, fl.title}, {680, 70});
      label(*words.youwin, "You Win!", 60, Color(0.45f, 1, 0.4f, 1)).wrap = false;
      words.youwin->setActive(false);
      words.youlose = &element(fin, "youlose", {0, fl.title}, {680, 70});
      label(*words.youlose, "You Lose", 60, Color(1, 0.3f, 0.25f, 1)).wrap = false;
      words.youlose->setActive(false);
    } else {
      words.finishTitle = &element(fin, "title", {0, fl.title}, {680, 70});
      label(*words.finishTitle, "FINISH", 60, Color(1, 0.3f, 0.25f, 1));
      label(element(fin, "balanceLabel", {60, fl.balance}, {300, 56}), "$", 40, Color(0.6f, 0.95f, 0.5f, 1),
            platform::TextAnchor::MiddleRight);
      balance = &element(fin, "balance", {370, fl.balance}, {260, 56});
      label(*balance, "0", 40, Color(0.6f, 0.95f, 0.5f, 1), platform::TextAnchor::MiddleLeft);
      // What the run paid, beside the balance, and its place against the targets, beside the
      // title.
      auto& standing = fin.addComponent<level::FinishStanding>();
      standing.finishLine = &finishLine.node();
      standing.earned = &element(fin, "earned", {520, fl.balance}, {150, 56});
      label(*standing.earned, "", 30, Color(0.6f, 0.95f, 0.5f, 1), platform::TextAnchor::MiddleLeft);
      standing.place = &element(fin, "place", {440, fl.title + 8}, {230, 56});
      label(*standing.place, "", 24, Color(1, 0.82f, 0.25f, 1), platform::TextAnchor::MiddleRight);
    }
    control(wordButton(kit, fin, "AgainButton", {60, fl.buttons}, "\u21BB", {0.10f, 0.34f, 0.14f, 0.85f}, kGlyph))
        .bind([m, k, sensor] {
          m->PlayerRes();
          m->finisSifirla();
          sensor->setActive(true);
          k->Restart();
          m->Play();
        });
    control(wordButton(kit, fin, "MenuButton", {360, fl.buttons}, "\u2302", {0.3f, 0.12f, 0.1f, 0.85f}, kGlyph))
        .bind([m] { m->MainMenu(); });
    Node* finPanel = &fin;
    control(*fin.find("AgainButton")).bind([finPanel] { finPanel->setActive(false); });
    if (!raceTrack) words.buy = &addLevelChooser(scene, fin, kit, fl.chooser);
    fin.setActive(false);
    finishLine.BitisPanel = &fin;
    finishLine.zaman = &finTime;
    finishLine.Dollar = balance;
    if (raceTrack) {
      auto& outcome = canvas.addComponent<RaceOutcome>();
      outcome.finishPanel = &fin;
      outcome.opponentFinished = opponentDone;
      outcome.opponentText = opponentDone->find("text");
      outcome.youwin = words.youwin;
      outcome.youlose = words.youlose;
    }
  }
};

}  // namespace

void buildLevelHud(platform::Scene& scene, riding::keyboardControls& controls, riding::KelboTest& bike,
                   level::finish& finishLine, Node& crashSensor, bool raceTrack) {
  const Kit kit;
  RidingHud ride = buildRidingHud(scene, controls, &bike);
  Node& canvas = *ride.canvas;
  // The words of the level's screens, bound to the player's language once the scene wakes.
  LevelLabels words;

  LevelHudBuilder hud{scene, kit, controls, bike, finishLine, crashSensor, raceTrack, ride, canvas, words};
  Node* opponentDone = hud.racePanels();
  hud.countdown();
  hud.runTimer();
  hud.slowMotion();
  hud.checkpointNotice();
  level::resettt& menu = hud.pauseActions();
  hud.finishPanel(menu, opponentDone);

  words.stamina = ride.staminaLabel;
  addLevelTexts(scene, words);

  // The pause panel draws over everything and shields it from presses.
  ride.pausePanel->setParent(nullptr, false);
  ride.pausePanel->setParent(&canvas, false);
}


}  // namespace scenes
