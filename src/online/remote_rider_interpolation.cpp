/*
 * Turns sparse pose messages into steady motion: each message starts a new blend from the pose now
 * shown, and update advances both blends on the game clock. Only position messages measure the
 * interval; rotation blends borrow it.
 */
#include "online/remote_rider_interpolation.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/core/node.h"
#include "platform/core/time.h"

namespace online {

void RemoteRiderInterpolation::receivePosition(platform::Vec3 p) {
  const double now = time().gameClock();
  if (lastPosAt_ >= 0) {
    // The gap between messages, smoothed over about eight of them so one late message does
    // not stretch the blend.
    const float gap = std::clamp(static_cast<float>(now - lastPosAt_), kMinInterval, kMaxInterval);
    // An interval of 0.1 and a gap of 0.18 give 0.11.
    interval_ = measured_ ? interval_ + (gap - interval_) * 0.125f : gap;
    measured_ = true;
  }
  lastPosAt_ = now;
  // The first position has nothing to blend from, so both ends are equal and the body jumps there.
  fromPos_ = havePosition_ ? node().position() : p;
  toPos_ = p;
  posStart_ = now;
  havePosition_ = true;
}

void RemoteRiderInterpolation::receiveEulerAngles(platform::Vec3 e) {
  const platform::Quat q = platform::Quat::euler(e);
  fromRot_ = haveRotation_ ? node().rotation() : q;
  toRot_ = q;
  rotStart_ = time().gameClock();
  haveRotation_ = true;
}

void RemoteRiderInterpolation::update() {
  const double now = time().gameClock();
  // The clamp on each gap keeps interval_ above zero for this division.
  if (havePosition_)
    node().setPosition(platform::mathf::lerp(fromPos_, toPos_, static_cast<float>((now - posStart_) / interval_)));
  if (haveRotation_)
    node().setRotation(platform::slerp(fromRot_, toRot_, static_cast<float>((now - rotStart_) / interval_)));
}

void RemoteRiderInterpolation::dump(nlohmann::json& out) const { out["interval"] = interval_; }

}  // namespace online
