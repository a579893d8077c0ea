/*
 * Turns run times and target times into star texts and refreshes them on the choosers and the
 * finish panel every frame. LevelStanding asks its chooser for the index, then reads the targets
 * by index and the stored best time by index + 1. FinishStanding waits for the finish line's flag
 * and takes time, targets and reward from that one component.
 */
#include "level/standing.h"

#include <nlohmann/json.hpp>

#include "level/basla.h"
#include "level/finish.h"
#include "level/level_selection.h"
#include "platform/core/node.h"
#include "platform/prefs/prefs.h"
#include "playerdata/pref_keys.h"
#include "riding/presentation.h"
#include "riding/time_text.h"

namespace level {

namespace keys = playerdata::keys;

namespace {
constexpr const char* kFull = "\u2605";   // a band reached
constexpr const char* kEmpty = "\u2606";  // a band missed

// A level without an entry gets a target of 0.
float at(const std::vector<float>& v, int i) { return i >= 0 && i < int(v.size()) ? v[size_t(i)] : 0.0f; }
}  // namespace

std::string targetsText(float best, float normal) {
  return std::string(kFull) + kFull + kFull + " " + riding::timeText(best).text() + "  " + kFull + kFull + " " +
         riding::timeText(normal).text();
}

std::string bestText(float seconds) {
  return std::string("\u2691 ") + (seconds > 0 ? riding::timeText(seconds).text() : "--:--:--");
}

// The tighter target is tested first. With targets 45 and 70, 44.9 earns three stars, 45 two and
// 70 one.
std::string placeText(float seconds, float best, float normal) {
  if (best > seconds) return std::string(kFull) + kFull + kFull;
  if (normal > seconds) return std::string(kFull) + kFull + kEmpty + " " + riding::timeText(best).text();
  return std::string(kFull) + kEmpty + kEmpty + " " + riding::timeText(normal).text();
}

int LevelStanding::level() const {
  if (!chooser) return -1;
  if (auto* start = chooser->getComponent<Basla>()) return start->Level;
  if (auto* son = chooser->getComponent<levelSon>()) return son->deger;
  return -1;
}

void LevelStanding::update() {
  const int i = level();
  // Without a level the texts keep what they last showed.
  if (i < 0) return;
  riding::setText(targets, targetsText(at(ZamanEniyi, i), at(NormalZaman, i)));
  riding::setText(best, bestText(prefs().getFloat(keys::best(i + 1))));
}

void LevelStanding::dump(nlohmann::json& out) const { out["level"] = level(); }

void FinishStanding::update() {
  const finish* line = finishLine ? finishLine->getComponent<finish>() : nullptr;
  // Re-arming the line stops the updates, so the previous result stays until the next finish.
  if (!line || line->once) return;
  riding::setText(earned, "+" + std::to_string(line->reward(line->Timer)));
  riding::setText(place, placeText(line->Timer, line->ZamanEniyi, line->NormalZaman));
}

}  // namespace level
