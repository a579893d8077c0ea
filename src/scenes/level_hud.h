#pragma once
// The riding screen of a level, on top of the riding controls (riding_hud.h): the countdown
// (`gerisay` on the canvas, its big number and the "GO"), the run timer, the slow-motion
// button with its charge counter and bar (`zaman`), the checkpoint notice, the finish panel
// (final time, balance, ride again, menu) and the pause panel's actions (`resettt` on
// "gameScenario": resume, reload, ride from the start, menu). On the race track the canvas
// also carries the match-over panel at child index 14 and the opponent-finished panel at 15.
//
// The checkpoint notice carries its title, an advert offer (`watchForCheack`: asks for an
// interstitial) with its short-video note, and OK; both buttons close it. On the race track
// the finish panel is the race's end: `youwin` or `youlose` (RaceOutcome on the canvas
// decides) over the run time. The words come from the level's two loaders (level_labels.h).
//
// Object names a script may use: SlowButton, SlowCount, SlowBar, RunTime, Countdown/count,
// GoText, CheckpointNotice (with watchForCheack and ok), FinishPanel/time,
// FinishPanel/balance, FinishPanel/youwin and FinishPanel/youlose (race track), AgainButton,
// MenuButton, ResumeButton, ReloadButton, FromStartButton, PauseMenuButton; the finish
// panel's level chooser (levels only): levelSon.Sol, levelSon.Sag, levelSon.KilitAc (buy),
// levelSon.Yukle (ride the level shown), levelSon.text, levelSon (the lock, shown while the
// level is locked).

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {
class Node;
class Scene;
}  // namespace platform
namespace riding {
class KelboTest;
class keyboardControls;
}  // namespace riding
namespace level {
class finish;
class gerisay;
}  // namespace level

namespace scenes {

// Builds "RidingCanvas" (tagged "canvas") and wires the level's behaviours to it.
void buildLevelHud(platform::Scene& scene, riding::keyboardControls& controls, riding::KelboTest& bike,
                   level::finish& finishLine, platform::Node& crashSensor, bool raceTrack);

// Shows its object for `seconds` of real time once the countdown reaches go (the "GO").
class GoFlash : public platform::Behaviour {
 public:
  platform::Ref<level::gerisay> countdown;
  platform::Ref<platform::Node> text;  // shown from go for `seconds`
  float seconds = 1.2f;
  void update() override;
  const char* typeName() const override { return "GoFlash"; }

 private:
  bool shown_ = false;
  float since_ = 0;
};

// Hides a notice `seconds` of real time after it was shown.
class NoticeTimeout : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> notice;
  float seconds = 4;
  void update() override;
  const char* typeName() const override { return "NoticeTimeout"; }

 private:
  float shownFor_ = 0;
};

// The view of a crash: once the riding camera's object is off, this camera (tagged
// "MainCamera") takes over from where the riding view was, lifted, and keeps the bicycle and
// the rider in the middle of the picture, stepping in front of a trunk, rock or crown that
// comes between; it gives the screen back when the riding view returns at the spawn.
class ChaseCamera;
class CrashView : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> target;      // the bicycle
  platform::Ref<platform::Node> ridingView;  // the riding camera's object
  platform::Ref<const ChaseCamera> ridingCamera;  // its view, whose occluders this one looks past too
  float lift = 2.5f;                     // m above the riding view's last place
  float keepWithin = 14;                 // m: the view follows a body that slides farther away
  void lateUpdate() override;
  const char* typeName() const override { return "CrashView"; }

 private:
  platform::Vec3 lastRidingEye_{};
  platform::Vec3 wanted_{};  // where the view would stand with nothing in the way
};

// Adds the crash view for `bike` (whose "chase_camera" is the riding view).
void addCrashView(platform::Scene& scene, platform::Node& bike);

}  // namespace scenes
