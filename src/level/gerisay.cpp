/*
 * Runs the countdown as a chain of routines: wait() sleeps one tick, lowers the count and starts
 * itself again until go. The chain can be begun by start(), Baslat() or onlineStartCheck(), and
 * all of them share the one count, so only one chain may run at a time.
 */
#include "level/gerisay.h"

#include <nlohmann/json.hpp>
#include <string>

#include "level/scene_numbers.h"
#include "platform/ads/interstitials.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "riding/presentation.h"

namespace level {

void gerisay::start() {
  riding::setText(te, std::to_string(a));
  if (Basla) {
    if (platform::Interstitials* ads = engine().services().interstitials) ads->InsterstitialGoster();
    startRoutine(wait());
  }
  startRoutine(onlineStartCheck());
}

void gerisay::Baslat() { startRoutine(wait()); }

// The end-of-frame check: on the online race track a raised Basla starts the count once.
platform::Routine gerisay::onlineStartCheck() {
  for (;;) {
    co_await platform::WaitForEndOfFrame{};
    if (scenes().activeSceneIndex() == kOnlineRaceScene && Basla) {
      startRoutine(wait());
      // The loop never ends, so without this reset it would start another chain at the end of the
      // next frame.
      Basla = false;
    }
  }
}

void gerisay::playClip(const std::shared_ptr<platform::AudioClip>& clip) {
  if (auto* source = node().getComponent<platform::AudioSource>()) {
    source->clip = clip;
    source->play();
  }
}

platform::Routine gerisay::wait() {
  co_await platform::WaitForSeconds{kTick};
  // c is the count before this tick, while the text shows the one after it: c = 3 plays iki as the
  // text turns to 2. From 9, go comes on the ninth tick.
  const int c = a;
  --a;
  if (c >= 4 && c <= 9) {
    playClip(uc);
  } else if (c == 3) {
    playClip(iki);
  } else if (c == 2) {
    playClip(bir);
  } else if (c == 1) {
    playClip(go);
    Basladi = true;
    if (te && te->parent()) te->parent()->setActive(false);
    // The chain ends here with a at 0; the text keeps its 1 in the hidden panel.
    co_return;
  }
  riding::setText(te, std::to_string(a));
  startRoutine(wait());
}

void gerisay::dump(nlohmann::json& out) const {
  out["Basladi"] = Basladi;
  out["Basla"] = Basla;
  out["count"] = a;
}

}  // namespace level
