#pragma once
// The words of a level's screens in the player's language, and the race's outcome.
//
// Two localisation loaders stand in every level and on the race track. "ItemLoader" is the
// level's own (`menu` cleared): the checkpoint notice's video offer, its short-video note
// and OK, and the pause panel's restart. "ItemLoader.menuTexts" has `menu` set so that it
// binds the words a level shares with the menu: stamina under the stamina bar, the
// checkpoint notice's title, the finish panel's buy, the race's win and lose. Neither takes
// taps (no collider): the language button is the main menu's alone, and the shared loader's
// own caption is skipped because its object has no text.

#include "platform/core/component.h"

namespace platform {
class Node;
class Scene;
}  // namespace platform

namespace scenes {

// The labels of a level's screens; any may be null (the race track has no buy, a level no
// win or lose).
struct LevelLabels {
  // Bound by the level's own loader.
  platform::Ref<platform::Node> watchForCheack;
  platform::Ref<platform::Node> resstart;
  platform::Ref<platform::Node> kisavideo;
  platform::Ref<platform::Node> ok;
  // Bound by the loader of the shared words.
  platform::Ref<platform::Node> stamina;
  platform::Ref<platform::Node> checkpoint;
  platform::Ref<platform::Node> buy;
  platform::Ref<platform::Node> youwin;
  platform::Ref<platform::Node> youlose;
  // Words the localisation asset has no text for, from the project's strings table
  // (menus::TableText under their keys): the finish panel's title, the race's end.
  platform::Ref<platform::Node> finishTitle;  // "finish.title"
  platform::Ref<platform::Node> matchOver;    // "race.over"
};

// Adds the two loaders as roots of `scene` and the table texts; they bind when the scene wakes. Without a
// resource store, preferences or device in the engine's services nothing is added.
void addLevelTexts(platform::Scene& scene, const LevelLabels& labels);

// The race's end on the race track. Whichever comes first decides: the local rider's finish
// (the finish panel shows) is a win, the opponent's finish message (the opponent-finished
// panel shows) a loss. The finish panel then shows `youwin` or `youlose` (its time keeps its
// scene text: a race pays nothing and shows no time of the finish line's);
// the opponent-finished panel carries the same outcome's words, so it never says "lose" to a
// rider who is already through. Both panels are checked every frame, the opponent's first.
class RaceOutcome : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> finishPanel;       // shown by the local finish line
  platform::Ref<platform::Node> opponentFinished;  // shown by the opponent's finish message
  platform::Ref<platform::Node> opponentText;      // its text: the outcome's words
  platform::Ref<platform::Node> youwin;            // on the finish panel
  platform::Ref<platform::Node> youlose;           // on the finish panel

  enum class Result { Open, Won, Lost };
  Result result() const { return result_; }

  void lateUpdate() override;
  const char* typeName() const override { return "RaceOutcome"; }
  void dump(nlohmann::json& out) const override;

 private:
  Result result_ = Result::Open;
};

}  // namespace scenes
