#pragma once
// The countdown on a level's riding canvas: shows 9 and counts down one a second in game time
// with voice clips, and at go raises Basladi (the run timer runs from then on) and hides its
// panel. In a single-player level it starts at scene start with an interstitial request; on
// the online race track it waits until the race start message raises Basla.

#include <memory>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "riding/countdown_go.h"

namespace platform {
class AudioClip;
class Node;
}  // namespace platform

namespace level {

class gerisay : public platform::Behaviour, public riding::CountdownGo {
 public:
  // Voice clips for three, two, one and go, played through this object's audio source.
  std::shared_ptr<platform::AudioClip> uc, iki, bir, go;
  platform::Ref<platform::Node> te;  // text showing the count; its parent is the countdown panel
  bool Basladi = false;          // true from go on
  bool Basla = true;             // start request (false on the online race track until the start message)

  // Seconds of game time per tick.
  static constexpr float kTick = 1;

  void start() override;
  // Starts the count on demand (for scene controls).
  void Baslat();
  // One tick: waits a second, then counts one down and schedules the next.
  platform::Routine wait();

  bool reachedGo() const override { return Basladi; }
  int count() const { return a; }
  const char* typeName() const override { return "gerisay"; }
  void dump(nlohmann::json& out) const override;

 private:
  platform::Routine onlineStartCheck();
  void playClip(const std::shared_ptr<platform::AudioClip>& clip);
  int a = 9;
};

}  // namespace level
