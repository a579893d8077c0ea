/*
 * Starts a level from a tap and keeps the loading text moving while its scene loads. onTap starts
 * LoadMyLevel, which starts Loading beside itself and then checks the load once a frame.
 */
#include "level/basla.h"

#include <nlohmann/json.hpp>

#include "level/scene_numbers.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "riding/presentation.h"

namespace level {

void Basla::onTap() {
  riding::playSound(&node());
  // This test comes before once is cleared, so a tap on a locked level does not use up the one
  // start.
  if ((Lock && Lock->activeInHierarchy()) || !once) return;
  once = false;
  if (canvas) canvas->setActive(true);
  startRoutine(LoadMyLevel());
}

platform::Routine Basla::LoadMyLevel() {
  startRoutine(Loading());
  const std::shared_ptr<platform::AsyncLoad> load = scenes().loadSceneAsync(sceneOfLevel(Level));
  // An index without a scene loads nothing; the loading screen stays up.
  if (!load) co_return;
  // The scene is held back until its progress reaches kLoadedMark.
  load->allowSceneActivation = false;
  while (load->progress() < kLoadedMark) co_await platform::NextFrame{};
  load->allowSceneActivation = true;
  while (!load->isDone()) co_await platform::NextFrame{};
}

platform::Routine Basla::Loading() {
  co_await platform::WaitForSeconds{kLoadingStep};
  static const char* const kTexts[] = {"Loading", "Loading .", "Loading ..", "Loading ..."};
  if (a >= 0 && a <= 3) {
    riding::setText(canvas ? canvas->child(0) : nullptr, kTexts[a]);
    // The step runs 0, 1, 2, 3 and back to 0, as (3 + 1) % 4 is 0.
    a = (a + 1) % 4;
  }
  startRoutine(Loading());
}

void Basla::dump(nlohmann::json& out) const {
  out["Level"] = Level;
  out["once"] = once;
}

}  // namespace level
