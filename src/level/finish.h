#pragma once
// The finish line: pays the level's reward for the run time, shows the final time, the
// balance and the finish panel, stops the run timer, switches the crash detector off, asks
// for an interstitial a second later and reports the time to the level's leaderboard. The
// first finish ever on a device opens the store-rating dialog. It acts once until re-armed.

#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace platform {
class Node;
}
namespace riding {
class keyboardControls;
}

namespace level {

class finish : public platform::Behaviour {
 public:
  bool once = true;                            // armed
  platform::Ref<platform::Node> CarpmaAliglaayci;  // the crash detector's object
  platform::Ref<platform::Node> BitisPanel;        // the finish panel
  std::string ScoreTablo;                      // leaderboard identifier of the level
  float ZamanEniyi = 0;                        // s: a time below it earns EnIyiPara
  float NormalZaman = 0;                       // s: a time below it earns OrtaPara
  int EnIyiPara = 0;
  int OrtaPara = 0;
  int EnKotuPara = 0;
  platform::Ref<platform::Node> Dollar;  // text: the balance after the reward
  platform::Ref<platform::Node> zaman;   // text: the final time
  float Timer = 0;                   // s, the final time
  // The run timer's behaviour. When the scene leaves it unset it is found where the level
  // layout puts it: on the child at index 18 of the crash detector's parent, else on
  // "gameScenario".
  platform::Ref<riding::keyboardControls> runTimer;

  // The app's package identifier as the rating dialog takes it.
  static constexpr const char* kPackageId = "com.Vornak.Trelvan";
  // Game seconds from the finish to the interstitial request.
  static constexpr float kAdvertDelay = 1;
  static constexpr int kControlIndex = 18;

  void onTriggerEnter(platform::Collider& other) override;
  // The reward for a run of `seconds` (both limits strict).
  int reward(float seconds) const;

  const char* typeName() const override { return "finish"; }
  void dump(nlohmann::json& out) const override;

 private:
  riding::keyboardControls* controls();
  platform::Routine advertLater();
  std::string dk, saniye, salise;
};

}  // namespace level
