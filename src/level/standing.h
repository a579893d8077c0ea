#pragma once
// Where the player stands on a level, for the level choosers and the finish panel.
//
// The best time of level N (1..21) is the preference "best" + N, a float of seconds, 0 until
// the first finish; the finish line records it.
//
//   LevelStanding   every frame, for the level its chooser shows (the `Basla` or `levelSon`
//                   on `chooser`): the targets in `targets` ("★★★ 00:45:00  ★★ 01:10:00": the
//                   times under which the best and the middle reward are paid) and the best
//                   time in `best` ("⚑ 00:52:13", "⚑ --:--:--" before the first finish)
//   FinishStanding  once the finish line has paid (its `once` cleared): what it paid in
//                   `earned` ("+150") and the run's place against the targets in `place`
//                   ("★★★", "★★☆ 00:45:00" with the time of the next band up, "★☆☆ 01:10:00")
//
// Stars stand for the three reward bands and the flag for the best finish, in every language.

#include <string>
#include <vector>

#include "platform/core/component.h"

namespace platform {
class Node;
}

namespace level {

// "★★★ 00:45:00  ★★ 01:10:00".
std::string targetsText(float best, float normal);
// The best time's text: "⚑ 00:52:13", "⚑ --:--:--" for none (0 or less).
std::string bestText(float seconds);
// The place of a run of `seconds` against the two targets (both strict, as the finish pays).
std::string placeText(float seconds, float best, float normal);

class LevelStanding : public platform::Behaviour {
 public:
  std::vector<float> ZamanEniyi;   // s, per level index: under it the best reward
  std::vector<float> NormalZaman;  // s, per level index: under it the middle reward
  platform::Node* chooser = nullptr;  // carries Basla (the menu) or levelSon (the finish panel)
  platform::Node* targets = nullptr;  // text
  platform::Node* best = nullptr;     // text

  int level() const;  // the index shown; -1 without a chooser
  const char* typeName() const override { return "LevelStanding"; }
  void update() override;
  void dump(nlohmann::json& out) const override;
};

class FinishStanding : public platform::Behaviour {
 public:
  platform::Node* finishLine = nullptr;  // carries finish
  platform::Node* earned = nullptr;      // text
  platform::Node* place = nullptr;       // text

  const char* typeName() const override { return "FinishStanding"; }
  void update() override;
};

}  // namespace level
