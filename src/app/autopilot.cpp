#include "app/autopilot.h"

#include "app/run_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>

#include "platform/anim/skeleton.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/camera.h"
#include "riding/control_hub.h"
#include "riding/countdown_go.h"
#include "riding/kelbo_test.h"
#include "riding/keyboard_controls.h"
#include "scenes/chase_camera.h"
#include "scenes/kit/noise.h"
#include "scenes/test_track.h"

namespace app {

namespace {

using platform::Vec3;

// Riding plan.
constexpr float kPedalBandKmh = 3;      // pedal below the cruising speed by more than this
constexpr float kUprightDegrees = 30;   // roll within this counts as upright
constexpr float kRestartStamina = 3;    // s of stamina before pedalling again after exhaustion
constexpr float kOffLine = 1.0f;        // m off the centre line before the autopilot slows ...
constexpr float kSlowerPerMetre = 8;    // ... by this many km/h per metre further off ...
constexpr float kSlowest = 22;          // ... down to this
constexpr float kStoppedKmh = 0.5f;     // slower than this counts as standing still ...
constexpr float kStoppedFor = 0.5f;     // ... once it has lasted this long (s of game time)
constexpr int kRaceTrack = 22;          // scene of the online race track
constexpr float kLongestRide = 600;     // s of game time: the ride ends here whatever happens
constexpr float kCrownCore = 1 / 1.1f;  // the crown itself, of the riding view's occluder (1.1 times it)

// How long the rider stays hidden from the view on screen: a bone is hidden when a collider
// or a crown lies on the line from the view to it, the rider when over half of the bones are
// (the riding rider's, or the ragdoll's once it lies in its place).
class ViewWatch {
 public:
  void frame(platform::Engine& engine, platform::Node& bike, float t) {
    const bool hidden = riderHidden(engine, bike);
    if (hidden && !hiddenNow_) since_ = t;
    hiddenNow_ = hidden;
    if (hidden) longest_ = std::max(longest_, t - since_);
  }
  float longest() const { return longest_; }

 private:
  bool riderHidden(platform::Engine& engine, platform::Node& bike) {
    const platform::Node* eye = nullptr;
    platform::Node* riding = bike.find("chase_camera");
    if (riding && riding->activeInHierarchy()) {
      eye = riding;
    } else if (platform::Node* crash = engine.find("CrashCamera")) {
      if (auto* cam = crash->getComponent<platform::Camera>(); cam && cam->enabled()) eye = crash;
    }
    if (!eye) return false;
    // The crowns of the level's riding view, read again when a new scene brings a new view.
    if (auto* chase = riding ? riding->getComponent<scenes::ChaseCamera>() : nullptr; chase && chase != crownsOf_) {
      crownsOf_ = chase;
      cores_.clear();
      for (scenes::ViewOccluder o : chase->occluders) {
        o.radius *= kCrownCore;
        cores_.push_back(o);
      }
    }
    platform::Node* body = bike.findDeep("Hips");
    if (!body || !body->activeInHierarchy()) body = engine.find("char_ragDoll(Clone)");
    if (!body) return false;
    const platform::PhysicsWorld* physics = engine.services().physics;
    const Vec3 from = eye->position();
    int bones = 0, hidden = 0;
    for (int b = 0; b < platform::kHumanBoneCount; ++b) {
      const std::string_view name = platform::boneName(platform::HumanBone(b));
      const platform::Node* bone = body->name == name ? body : body->findDeep(name);
      if (!bone) continue;
      ++bones;
      Vec3 ray = bone->position() - from;
      const float length = ray.length() - 0.1f;
      if (length <= 0) continue;
      ray = ray.normalized();
      platform::RaycastHit hit;
      if ((physics && physics->raycast(from, ray, length, hit, scenes::viewLookThroughMask())) ||
          scenes::firstOccluder(cores_, from, ray, length) < length)
        ++hidden;
    }
    return bones > 0 && hidden * 2 > bones;
  }
  const scenes::ChaseCamera* crownsOf_ = nullptr;
  std::vector<scenes::ViewOccluder> cores_;
  bool hiddenNow_ = false;
  float since_ = 0, longest_ = 0;
};

float signedRoll(const platform::Node& n) {
  float z = n.localEulerAngles().z;
  return z > 180 ? z - 360 : z;
}

class Autopilot final : public Extension, public AutopilotSwitch, public RideReport {
 public:
  explicit Autopilot(const RiderModel& model) : model_(model), dice_{model.seed} {}

  void started(platform::Engine& engine) override { bind(engine); }

  void setActionLog(ActionLog* log) override { log_ = log; }

  // Disengaged it lets go of every control once and then leaves them to others.
  void setEngaged(bool engaged) override {
    if (engaged_ && !engaged && controls_) releaseAll();
    engaged_ = engaged;
  }

  bool beforeFrame(platform::Engine& engine) override {
    // The ride is measured engaged or not (every run's ride line); only an engaged autopilot
    // rides.
    if (!bike_ && !bind(engine)) return true;
    if (!controls_ || !hub_) return true;
    level_ = engine.scenes().activeSceneIndex();
    // The countdown first: nothing is pressed before its go. The longest ride counts from the
    // first frame, so a countdown that never starts (the race track alone) still ends the run.
    if (!firstFrameSet_) {
      firstFrame_ = engine.time().time();
      firstFrameSet_ = true;
    }
    // On the race track the count waits for the opponent's start message: alone, the
    // autopilot rides it without.
    if (countdown_ && !countdown_->reachedGo() && level_ != kRaceTrack)
      return !engaged_ || engine.time().time() - firstFrame_ < kLongestRide;
    const float t = engine.time().time();
    if (!startTimeSet_) {
      startTime_ = t;
      startTimeSet_ = true;
    }
    measure();
    if (bike_->crashed) everCrashed_ = true;
    if (!engaged_) return true;
    // The view check is the autopilot's own (how its rides look on screen): it reads the
    // rider's drawn bones, so it is no part of the run a replay rides again.
    drove_ = true;
    view_.frame(engine, bike_->node(), t);
    // Air: both wheels off the ground.
    if (bike_->coll_frontWheel && bike_->coll_rearWheel && !bike_->crashed && !bike_->coll_frontWheel->isGrounded() &&
        !bike_->coll_rearWheel->isGrounded()) {
      if (!airborne_) airSince_ = t;
      airborne_ = true;
      longestAir_ = std::max(longestAir_, t - airSince_);
    } else {
      airborne_ = false;
    }
    // The ride is over once the bicycle stands still past the finish, or after the longest
    // ride (a crash far from the finish never restarts by itself).
    if (finished_ && std::fabs(riding::KelboTest::bikeSpeed) < kStoppedKmh) {
      if (!stoppedSinceSet_) {
        stoppedSince_ = t;
        stoppedSinceSet_ = true;
      }
      if (t - stoppedSince_ >= kStoppedFor) return false;
    } else {
      stoppedSinceSet_ = false;
    }
    if (t - startTime_ >= kLongestRide) return false;
    if (bike_->crashed) {
      if (!everCrashed_ || !crashedNow_) ++crashes_;
      everCrashed_ = crashedNow_ = true;
      releaseAll();
      decisions_.clear();
      want_ = {};
      // A player back on the bicycle: the restart button (R) a moment after the fall.
      if (model_.restarts) {
        if (crashedAt_ < 0) crashedAt_ = t;
        if (t - crashedAt_ > model_.restartAfter) {
          bike_->Restart();
          crashedAt_ = -1;
        }
      }
      return true;
    }
    crashedNow_ = false;
    crashedAt_ = -1;
    // A lapse: for a moment nothing new is decided, the keys stay as they were.
    if (model_.lapseEvery > 0) {
      if (t >= lapseUntil_ && dice_.unit(frame_, 1) < engine.time().deltaTime() / model_.lapseEvery)
        lapseUntil_ = t + dice_.range(frame_, 2, 0.5f, model_.lapseLongest);
      if (t >= misjudgedUntil_) {
        misjudged_ = dice_.range(frame_, 3, 0, model_.misjudge);
        misjudgedUntil_ = t + 8;
      }
    }
    ++frame_;
    if (t >= lapseUntil_) {
      steer();
      // Past the finish the ride is over: brake to a stop on the run-out.
      if (finished_)
        want_.pedal = Pedal::Brake;
      else
        pedal();
    }
    act(t);
    return true;
  }

  // The ride's time is the clock after the last frame that ran (not of a frame the run
  // ended before), so that a replay of the same frames prints the same line.
  void afterFrame(platform::Engine& engine, double) override {
    if (bike_ && startTimeSet_) lastTime_ = engine.time().time();
  }

  void finished(platform::Engine&) override {
    const std::string line = rideLine();
    if (line.empty()) return;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }

  // The ride line; after the level was left, the ride as it was last seen there; empty when
  // no bicycle was ever seen. The position is printed with round-trip precision: two rides
  // that print the same line ended in the same place to the last bit.
  std::string rideLine() override {
    if (!everBound_) return {};
    if (bike_) measure();
    const bool upright =
        bike_ ? !bike_->crashed && std::fabs(signedRoll(bike_->node())) < kUprightDegrees : lastUpright_;
    const float speed = bike_ ? std::fabs(riding::KelboTest::bikeSpeed) : lastSpeed_;
    char buf[320];
    size_t n = size_t(std::snprintf(buf, sizeof buf,
                                    "ride: distance=%.1f speed=%.1f upright=%s crashed=%s finished=%s time=%.2f",
                                    double(distance_), double(speed), upright ? "yes" : "no",
                                    everCrashed_ ? "yes" : "no", finished_ ? "yes" : "no", double(lastTime_ - startTime_)));
    // On a level: its number and the run timer as the finish line saw it.
    if (level_ >= 1 && level_ <= 21) n += size_t(std::snprintf(buf + n, sizeof buf - n, " level=%d", level_));
    if (controls_) lastRun_ = controls_->Timer;
    if (controls_ || runSeen_) n += size_t(std::snprintf(buf + n, sizeof buf - n, " run=%.2f", double(lastRun_)));
    if (drove_)
      n += size_t(std::snprintf(buf + n, sizeof buf - n, " hidden=%.2f air=%.2f", double(view_.longest()),
                                double(longestAir_)));
    if (model_.reaction > 0)
      n += size_t(std::snprintf(buf + n, sizeof buf - n, " rider=human seed=%u crashes=%d", unsigned(model_.seed),
                                crashes_));
    std::snprintf(buf + n, sizeof buf - n, " pos=%.9g,%.9g,%.9g", double(lastPos_.x), double(lastPos_.y),
                  double(lastPos_.z));
    return buf;
  }
  bool crossedFinish() const override { return finished_; }
  float runTimer() const override { return controls_ ? controls_->Timer : lastRun_; }

 private:
  bool bind(platform::Engine& engine) {
    platform::Node* b = engine.find("rigid_bike");
    platform::Node* g = engine.find("gameScenario");
    if (!b || !g) return false;
    bike_ = b->getComponent<riding::KelboTest>();
    controls_ = g->getComponent<riding::keyboardControls>();
    hub_ = g->getComponent<riding::controlHub>();
    body_ = b->getComponent<platform::RigidBody>();
    input_ = engine.services().input;
    countdown_ = nullptr;
    path_ = nullptr;
    if (platform::Node* canvas = engine.findWithTag("canvas")) countdown_ = canvas->getComponent<riding::CountdownGo>();
    if (platform::Node* tr = engine.find("track")) path_ = tr->getComponent<scenes::TrackPath>();
    if (!bike_) return false;
    everBound_ = true;
    startPos_ = lastPos_ = b->position();
    if (path_) {
      startAlong_ = path_->project(startPos_).distance;
      // The finish is where the FINISH gate stands on the line; without a gate, the line's end.
      const platform::Node* gate = engine.find("FinishGate");
      finishAlong_ = gate ? path_->project(gate->position()).distance : path_->length() - 1;
    }
    return true;
  }

  // Where the bicycle is along the line this frame; steering and the look at the curves
  // ahead reuse it.
  void measure() {
    const Vec3 p = bike_->node().position();
    if (path_) {
      here_ = path_->project(p);
      const float along = here_.distance - startAlong_;
      distance_ = std::max(distance_, along);
      if (along + startAlong_ >= finishAlong_) finished_ = true;
    } else {
      distance_ += std::hypot(p.x - lastPos_.x, p.z - lastPos_.z);
    }
    lastPos_ = p;
    lastUpright_ = !bike_->crashed && std::fabs(signedRoll(bike_->node())) < kUprightDegrees;
    lastSpeed_ = std::fabs(riding::KelboTest::bikeSpeed);
    if (controls_) {
      lastRun_ = controls_->Timer;
      runSeen_ = true;
    }
  }

  float speedMs() const { return body_ ? body_->velocity().length() : 0.0f; }

  // Pure pursuit on the centre line, turned into presses of the steering buttons: press
  // towards the wanted input, release both when near it (the input then relaxes towards 0).
  void steer() {
    if (!path_) return;
    platform::Node& n = bike_->node();
    const Vec3 p = n.position();
    const auto& proj = here_;
    const float look = std::max(model_.lookAheadMin, speedMs() * model_.lookAheadTime);
    const Vec3 target = path_->pointAt(proj.distance + look);
    const Vec3 fwd = n.forward();
    const float heading = std::atan2(fwd.x, fwd.z);
    float alpha = std::atan2(target.x - p.x, target.z - p.z) - heading;
    while (alpha > platform::kPi) alpha -= 2 * platform::kPi;
    while (alpha < -platform::kPi) alpha += 2 * platform::kPi;
    const float wheelbase =
        bike_->coll_frontWheel && bike_->coll_rearWheel
            ? distance(bike_->coll_frontWheel->node().position(), bike_->coll_rearWheel->node().position())
            : 1.1f;
    const float steerDeg = std::atan(2 * wheelbase * std::sin(alpha) / look) * platform::kRad2Deg;
    const float perUnit = bike_->tempMaxWheelAngle * bike_->senss;
    const float wanted = perUnit > 0 ? std::clamp(steerDeg / perUnit, -1.0f, 1.0f) : 0.0f;
    // The steering source of the control mode: the joystick's axis, the tilt, or the buttons.
    if (input_ && controls_->joy) {
      input_->setAxis("Horizontal", platform::AxisSource::Script, wanted);
      return;
    }
    if (input_ && controls_->Accelo) {
      platform::Vec3 g = input_->acceleration();
      g.x = wanted;
      input_->setAcceleration(g, true);
      return;
    }
    const float h = hub_->Horizontal;
    if (h < wanted - model_.steerBand) {
      want_.left = false, want_.right = true;
    } else if (h > wanted + model_.steerBand) {
      want_.left = true, want_.right = false;
    } else {
      want_.left = want_.right = false;
    }
  }

  // Sharpest curve within the look at the line ahead.
  float curvatureAhead() const {
    if (!path_) return 0;
    const float s = here_.distance;
    float k = 0;
    for (float d = 0; d <= std::clamp(speedMs() * model_.previewSeconds, 20.0f, model_.previewFarthest); d += 5)
      k = std::max(k, std::fabs(path_->curvatureAt(s + d)));
    return k;
  }

  void pedal() {
    const float kmh = std::fabs(riding::KelboTest::bikeSpeed);
    const float k = curvatureAhead();
    const float curveLimit = k > 1e-4f ? std::sqrt(model_.lateralAccel * (1 + misjudged_) / k) * 3.6f : 1e9f;
    float cruise = std::min(model_.cruiseKmh, curveLimit);
    // Off the line: slower until back on it, a wide line in a curve only grows at speed.
    const float off = std::fabs(here_.lateral);
    if (off > kOffLine) cruise = std::max(kSlowest, cruise - (off - kOffLine) * kSlowerPerMetre);
    const float brakeAbove = std::min(model_.brakeAboveKmh, cruise + 3);
    if (kmh > brakeAbove) {
      want_.pedal = Pedal::Brake;
    } else if (kmh < cruise - kPedalBandKmh) {
      // Exhausted: let go and wait for some stamina before the next press.
      if (pedal_ == Pedal::Forward && hub_->Vertical == 0) want_.pedal = Pedal::None;
      if (pedal_ != Pedal::Forward && (controls_->Stamia > kRestartStamina || !startedPedalling_)) {
        want_.pedal = Pedal::Forward;
        startedPedalling_ = true;
      }
    } else if (kmh > cruise) {
      want_.pedal = Pedal::None;
    } else if (want_.pedal == Pedal::Brake) {
      want_.pedal = Pedal::None;
    }
  }

  enum class Pedal { None, Forward, Brake };
  struct Decision {
    bool left = false, right = false;
    Pedal pedal = Pedal::None;
  };
  // What is decided this frame reaches the keys `reaction` s later.
  void act(float t) {
    decisions_.push_back({t, want_});
    Decision now = decisions_.front().second;
    while (!decisions_.empty() && decisions_.front().first <= t - model_.reaction + 1e-4f) {
      now = decisions_.front().second;
      decisions_.pop_front();
    }
    if (model_.reaction <= 0) now = want_;
    setPedal(now.pedal);
    press(left_, now.left);
    press(right_, now.right);
  }

  void setPedal(Pedal p) {
    if (p == pedal_) return;
    if (pedal_ == Pedal::Forward) call(runfile::Action::IleriKalk);
    if (pedal_ == Pedal::Brake) call(runfile::Action::GeriKalk);
    if (p == Pedal::Forward) call(runfile::Action::Ileri);
    if (p == Pedal::Brake) call(runfile::Action::Geri);
    pedal_ = p;
  }

  struct Button {
    bool held = false;
  };
  void press(Button& b, bool down) {
    if (b.held == down) return;
    b.held = down;
    if (&b == &left_)
      call(down ? runfile::Action::Sol : runfile::Action::SolKalk);
    else
      call(down ? runfile::Action::Sag : runfile::Action::SagKalk);
  }
  // A press of the riding controls, told to the recorder.
  void call(runfile::Action::Kind k) {
    if (pressRidingControl(*controls_, k) && log_) log_->action(k);
  }
  void releaseAll() {
    setPedal(Pedal::None);
    press(left_, false);
    press(right_, false);
    if (input_) input_->setAxis("Horizontal", platform::AxisSource::Script, 0);
  }

  RiderModel model_;
  scenes::kit::Dice dice_;
  Decision want_;
  std::deque<std::pair<float, Decision>> decisions_;  // game time each was decided
  int frame_ = 0, crashes_ = 0;
  bool crashedNow_ = false;
  float crashedAt_ = -1, lapseUntil_ = 0, misjudged_ = 0, misjudgedUntil_ = 0;
  ViewWatch view_;
  ActionLog* log_ = nullptr;
  bool everBound_ = false;
  bool drove_ = false;  // engaged past a go at least once
  bool airborne_ = false;
  float airSince_ = 0, longestAir_ = 0;  // s of game time
  bool lastUpright_ = false, runSeen_ = false;
  float lastSpeed_ = 0, lastRun_ = 0;
  // The level's objects: each reads as missing once its scene is gone, and the next frame
  // binds to the scene that follows.
  platform::Ref<riding::KelboTest> bike_;
  platform::Ref<riding::keyboardControls> controls_;
  platform::Ref<riding::controlHub> hub_;
  platform::Ref<platform::RigidBody> body_;
  platform::Ref<const scenes::TrackPath> path_;
  scenes::TrackPath::Projection here_;  // the bicycle on the line, this frame
  Button left_, right_;
  Pedal pedal_ = Pedal::None;
  bool startedPedalling_ = false;
  Vec3 startPos_{}, lastPos_{};
  float startAlong_ = 0;
  float finishAlong_ = 0;  // m along the line from its first point
  float distance_ = 0;
  bool finished_ = false;
  bool everCrashed_ = false;
  float startTime_ = 0, lastTime_ = 0;
  bool startTimeSet_ = false;
  bool engaged_ = true;
  platform::Ref<const riding::CountdownGo> countdown_;
  platform::Input* input_ = nullptr;
  int level_ = -1;
  float firstFrame_ = 0;
  bool firstFrameSet_ = false;
  float stoppedSince_ = 0;  // game time the bicycle came to a stop past the finish
  bool stoppedSinceSet_ = false;
};

}  // namespace

bool pressRidingControl(riding::keyboardControls& c, runfile::Action::Kind kind) {
  switch (kind) {
    case runfile::Action::Ileri: c.ileri(); return true;
    case runfile::Action::IleriKalk: c.ileriKalk(); return true;
    case runfile::Action::Geri: c.Geri(); return true;
    case runfile::Action::GeriKalk: c.GeriKalk(); return true;
    case runfile::Action::Sol: c.Sol(); return true;
    case runfile::Action::SolKalk: c.SolKalk(); return true;
    case runfile::Action::Sag: c.Sag(); return true;
    case runfile::Action::SagKalk: c.SagKalk(); return true;
    default: return false;
  }
}

RiderModel machineRider() { return {}; }

RiderModel humanRider(uint32_t seed) {
  // A player's ride: speeds and nerve that differ from one run to the next, keys pressed a
  // reaction time after the look, the line watched a few seconds ahead, now and then a lapse
  // or a curve taken hotter than it should be, and back on the bicycle after a fall.
  const scenes::kit::Dice d{seed * 7919u + 13u};
  RiderModel m;
  m.seed = seed;
  m.cruiseKmh = d.range(1, 1, 43, 52);
  m.brakeAboveKmh = m.cruiseKmh + 8;
  m.lateralAccel = d.range(1, 2, 1.7f, 2.4f);
  m.lookAheadMin = 6;
  m.lookAheadTime = d.range(1, 3, 0.7f, 1.0f);
  m.steerBand = 0.12f;
  m.reaction = 0.3f;
  m.previewSeconds = 2.5f;
  m.previewFarthest = 45;
  m.lapseEvery = d.range(1, 4, 15, 40);
  m.lapseLongest = d.range(1, 5, 0.8f, 1.6f);
  m.misjudge = d.range(1, 6, 0.1f, 0.35f);
  m.restarts = true;
  m.restartAfter = 1.5f;
  return m;
}

std::unique_ptr<Extension> makeAutopilot(const RiderModel& model) { return std::make_unique<Autopilot>(model); }

}  // namespace app
