/*
 * Ends the run on a trigger entry while `once` is set; nothing here sets it again. The run time is
 * read a single time, and that value feeds the reward, the time text, the best time and the
 * leaderboard score. The online race scene skips the payment, time text and best time but shares
 * the remaining steps.
 */
#include "level/finish.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include "level/scene_numbers.h"
#include "platform/ads/interstitials.h"
#include "platform/bridge/rating_dialog.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/prefs/prefs.h"
#include "platform/services/score_report.h"
#include "playerdata/counters.h"
#include "playerdata/pref_keys.h"
#include "riding/keyboard_controls.h"
#include "riding/presentation.h"
#include "riding/time_text.h"

namespace level {

namespace keys = playerdata::keys;

riding::keyboardControls* finish::controls() {
  // A child at the expected index that lacks the component falls through to the search by name.
  // The result may be null, and the caller then takes the run time as 0.
  if (runTimer) return runTimer;
  if (CarpmaAliglaayci && CarpmaAliglaayci->parent())
    if (platform::Node* n = CarpmaAliglaayci->parent()->child(kControlIndex))
      if (auto* kc = n->getComponent<riding::keyboardControls>()) return kc;
  if (platform::Node* g = engine().find("gameScenario")) return g->getComponent<riding::keyboardControls>();
  return nullptr;
}

int finish::reward(float seconds) const {
  // The tighter limit goes first, since a time below it usually passes the second test too. With
  // limits 60 and 90, 59.9 earns EnIyiPara, 60 earns OrtaPara and 90 earns EnKotuPara.
  if (ZamanEniyi > seconds) return EnIyiPara;
  if (NormalZaman > seconds) return OrtaPara;
  return EnKotuPara;
}

void finish::onTriggerEnter(platform::Collider&) {
  platform::Prefs& p = prefs();
  // Guarded by its own stored flag rather than `once`, so it stands ahead of the armed check.
  if (p.getInt(keys::rateshowed) != 1) {
    if (platform::RatingDialog* dialog = engine().services().rating) dialog->show(kPackageId);
    p.setInt(keys::rateshowed, 1);
  }
  if (!once) return;

  riding::keyboardControls* kc = controls();
  const float runTime = kc ? kc->Timer : 0;
  if (scenes().activeSceneIndex() != kOnlineRaceScene) {
    const int balance = playerdata::saturatingAdd(p.getInt(keys::money), reward(runTime));
    p.setInt(keys::money, balance);
    riding::setText(Dollar, std::to_string(balance));
    Timer = runTime;
    const riding::TimeText t = riding::timeText(Timer);
    dk = t.dk;
    saniye = t.saniye;
    salise = t.salise;
    riding::setText(zaman, t.text());
    // The level's best time, for its choosers and the finish panel.
    const int level = scenes().activeSceneIndex();
    const float best = p.getFloat(keys::best(level));
    // A stored best of 0 or less counts as no record. Requiring a positive run time keeps a
    // missing timer's 0 from becoming a record; an equal time is not rewritten.
    if (level >= 1 && level <= kLevelCount && runTime > 0 && (best <= 0 || runTime < best)) p.setFloat(keys::best(level), runTime);
  }

  if (kc) kc->Baslaaa = false;
  if (CarpmaAliglaayci) CarpmaAliglaayci->setActive(false);
  if (BitisPanel) BitisPanel->setActive(true);
  riding::playSound(&node());
  startRoutine(advertLater());
  once = false;

  // Whole seconds in milliseconds: the boards rank by the second.
  const int64_t score = int64_t(runTime) * 1000;
  // The fraction is dropped before multiplying, so 83.7 s is reported as 83000.
  if (platform::ScoreReport* board = engine().services().scores) board->ReportScore(score, ScoreTablo);
}

platform::Routine finish::advertLater() {
  co_await platform::WaitForSeconds{kAdvertDelay};
  if (platform::Interstitials* ads = engine().services().interstitials) ads->InsterstitialGoster();
}

void finish::dump(nlohmann::json& out) const {
  out["once"] = once;
  out["Timer"] = Timer;
  // The reward bands, so that a scripted check reads what this level pays.
  out["ZamanEniyi"] = ZamanEniyi;
  out["NormalZaman"] = NormalZaman;
  out["EnIyiPara"] = EnIyiPara;
  out["OrtaPara"] = OrtaPara;
  out["EnKotuPara"] = EnKotuPara;
}

}  // namespace level
