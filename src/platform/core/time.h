#pragma once
// The engine's time base. All behaviour timing counts in scaled game time: the frame time,
// the game clock and the fixed physics step follow the time scale (0 pauses, 0.4 is slow
// motion). The time scale survives scene loads until something sets it.

#include <cstdint>

namespace platform {

class Time {
 public:
  // Scaled duration of the current frame in seconds; inside a physics step, the step.
  float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : float(deltaTime_); }
  // Unscaled duration of the current frame in seconds.
  float unscaledDeltaTime() const { return float(unscaledDeltaTime_); }
  // Scaled game clock since launch in seconds (inside a step: the clock of that step).
  float time() const { return float(inFixedStep_ ? fixedTime_ : time_); }
  // Unscaled seconds since launch.
  float unscaledTime() const { return float(unscaledTime_); }
  float realtimeSinceStartup() const { return float(unscaledTime_); }
  // Length of one physics step in game seconds (0.02 by default).
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  void setFixedDeltaTime(float s) { fixedDeltaTime_ = s > 1e-4f ? s : 1e-4f; }
  float timeScale() const { return timeScale_; }
  // Negative or non-finite values are refused (kept at the previous value).
  void setTimeScale(float s) {
    if (s >= 0.0f && s < 100.0f) timeScale_ = s;
  }
  uint64_t frameCount() const { return frameCount_; }
  // Physics steps the current (or last) frame ran.
  uint32_t stepsThisFrame() const { return steps_; }
  bool inFixedStep() const { return inFixedStep_; }

  // Longest frame that is simulated at full length (seconds, unscaled); longer frames are
  // cut so that a stall does not run dozens of physics steps in one go.
  static constexpr double kMaxFrame = 1.0 / 3.0;

  // Frame loop side.
  void beginFrame(double unscaledDt) {
    if (!(unscaledDt >= 0)) unscaledDt = 0;
    if (unscaledDt > kMaxFrame) unscaledDt = kMaxFrame;
    unscaledDeltaTime_ = unscaledDt;
    deltaTime_ = unscaledDt * timeScale_;
    unscaledTime_ += unscaledDt;
    time_ += deltaTime_;
    ++frameCount_;
    steps_ = 0;
  }
  // Number of fixed steps due this frame; advances the fixed clock.
  bool nextFixedStep() {
    if (fixedTime_ + fixedDeltaTime_ <= time_ + 1e-9) {
      fixedTime_ += fixedDeltaTime_;
      ++steps_;
      return true;
    }
    return false;
  }
  void setInFixedStep(bool v) { inFixedStep_ = v; }
  double gameClock() const { return time_; }
  double realClock() const { return unscaledTime_; }
  double fixedClock() const { return fixedTime_; }
  // Puts the clock where a recorded run found it, so that its physics steps fall on the same
  // frames again.
  void restore(double gameClock, double fixedClock, double realClock, float timeScale, float fixedDeltaTime,
               uint64_t frameCount) {
    time_ = gameClock;
    fixedTime_ = fixedClock;
    unscaledTime_ = realClock;
    timeScale_ = timeScale;
    fixedDeltaTime_ = fixedDeltaTime;
    frameCount_ = frameCount;
  }

 private:
  double deltaTime_ = 0, unscaledDeltaTime_ = 0;
  double time_ = 0, unscaledTime_ = 0, fixedTime_ = 0;
  float fixedDeltaTime_ = 0.02f;
  float timeScale_ = 1.0f;
  uint64_t frameCount_ = 0;
  uint32_t steps_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace platform
