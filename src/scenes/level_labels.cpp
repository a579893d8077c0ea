#include "scenes/level_labels.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "menus/menu_texts.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "playerdata/item_loader.h"
#include "playerdata/presentation.h"

namespace scenes {

using platform::Node;

void addLevelTexts(platform::Scene& scene, const LevelLabels& labels) {
  // A loader reads the asset from the resource store and runs the first-launch block on the
  // store and the device: a run without them (a benchmark, a small test world) keeps the
  // scene's own words.
  const platform::EngineServices& services = scene.engine().services();
  if (!services.resources || !services.prefs || !services.device) return;
  auto& own = scene.createRoot("ItemLoader").addComponent<playerdata::ItemLoader>();
  own.menu = false;
  own.watchForCheack = labels.watchForCheack;
  own.resstart = labels.resstart;
  own.kisavideo = labels.kisavideo;
  own.ok = labels.ok;

  auto& shared = scene.createRoot("ItemLoader.menuTexts").addComponent<playerdata::ItemLoader>();
  shared.menu = true;
  shared.stamina = labels.stamina;
  shared.checkpoint = labels.checkpoint;
  shared.buy = labels.buy;
  shared.youwin = labels.youwin;
  shared.youlose = labels.youlose;

  for (auto [node, key] : {std::pair{labels.finishTitle, "finish.title"}, std::pair{labels.matchOver, "race.over"}})
    if (node) node->addComponent<menus::TableText>().key = key;
}

void RaceOutcome::lateUpdate() {
  if (result_ == Result::Open) {
    if (opponentFinished && opponentFinished->activeSelf())
      result_ = Result::Lost;
    else if (finishPanel && finishPanel->activeSelf())
      result_ = Result::Won;
    else
      return;
    if (youwin) youwin->setActive(result_ == Result::Won);
    if (youlose) youlose->setActive(result_ == Result::Lost);
  }
  // The words are read each frame: a label keeps the text its loader gave it.
  if (opponentText) playerdata::setText(opponentText, playerdata::text(result_ == Result::Won ? youwin : youlose));
}

void RaceOutcome::dump(nlohmann::json& out) const {
  out["result"] = result_ == Result::Open ? "open" : result_ == Result::Won ? "won" : "lost";
}

}  // namespace scenes
