#pragma once
// Smooths the remote rider between race messages. Position and rotation messages arrive at
// the opponent's frame rate, or much slower (10 Hz), and some are lost; setting each pose as
// it comes makes the rider jump. With this component on the remote rider's body, the
// receiver hands it each pose instead: the body moves from where it is shown now to the newest
// pose over one message interval (measured), so it never jumps, and holds the newest pose
// when messages stop.

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace online {

class RemoteRiderInterpolation : public platform::Behaviour {
 public:
  // Bounds of the measured message interval, seconds of game time.
  static constexpr float kMinInterval = 1.0f / 120.0f;
  static constexpr float kMaxInterval = 0.3f;

  void receivePosition(platform::Vec3 p);
  void receiveEulerAngles(platform::Vec3 e);
  void update() override;

  // Seconds between position messages, smoothed.
  float interval() const { return interval_; }
  const char* typeName() const override { return "RemoteRiderInterpolation"; }
  void dump(nlohmann::json& out) const override;

 private:
  bool havePosition_ = false, haveRotation_ = false;
  platform::Vec3 fromPos_, toPos_;
  platform::Quat fromRot_, toRot_;
  double posStart_ = 0, rotStart_ = 0;  // game clock when the current blend began
  double lastPosAt_ = -1;
  bool measured_ = false;  // the first gap sets the interval, later ones adjust it
  float interval_ = 1.0f / 60.0f;
};

}  // namespace online
