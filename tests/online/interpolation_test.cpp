// The remote rider between messages: smooth at 10 Hz and with lost messages, still at the
// newest pose when messages stop; without the interpolation each message is a jump.

#include <gtest/gtest.h>

#include <cmath>

#include "online/race_message.h"
#include "online/remote_rider_interpolation.h"
#include "online_world.h"

using onlinetest::OnlineWorld;

namespace {

std::vector<uint8_t> position(float x) {
  std::vector<uint8_t> m = {online::kPosition};
  for (float v : {x, 0.0f, 0.0f}) online::appendFloatLE(m, v);
  return m;
}

struct Ride {
  float largestStep = 0;  // m per 1/60 s frame
  float finalX = 0;
  float lastDelivered = 0;
};

// The opponent rides along x at 10 m/s and sends a position every `every` frames; messages
// whose number is in `lost` do not arrive. Two seconds, then one second of silence.
Ride ride(bool smooth, int every, int lossEvery) {
  OnlineWorld w;
  onlinetest::RaceScene r;
  w.load(
      [&](platform::Scene& s) {
        r = onlinetest::buildRace(s, false);
        if (smooth) r.remoteBody->addComponent<online::RemoteRiderInterpolation>();
      },
      22);
  auto* listener = online::CokOyuncuBaglanti::Instance();
  Ride run;
  float last = 0;
  int sent = 0;
  for (int f = 0; f < 180; ++f) {
    if (f < 120 && f % every == 0) {
      ++sent;
      if (lossEvery == 0 || sent % lossEvery != 0) {
        run.lastDelivered = 10.0f * static_cast<float>(f) / 60.0f;
        listener->OnRealTimeMessageReceived(false, "2", position(run.lastDelivered));
      }
    }
    w.frames(1);
    const float x = r.remoteBody->position().x;
    if (f > 30) run.largestStep = std::max(run.largestStep, std::fabs(x - last));
    last = x;
  }
  run.finalX = last;
  return run;
}

}  // namespace

TEST(RemoteRider, SmoothAtTenHertzAndUnderLossAndSettlesOnTheNewestPose) {
  const float perFrame = 10.0f / 60.0f;  // the opponent's own speed, m per frame
  struct Case {
    const char* what;
    int every, lossEvery;
    float maxStep;
  };
  const Case cases[] = {
      {"every frame", 1, 0, perFrame * 1.5f},
      {"10 Hz", 6, 0, perFrame * 1.5f},
      {"10 Hz, every third lost", 6, 3, perFrame * 2.5f},
  };
  for (const auto& c : cases) {
    const Ride run = ride(true, c.every, c.lossEvery);
    EXPECT_LE(run.largestStep, c.maxStep) << c.what;
    EXPECT_NEAR(run.finalX, run.lastDelivered, 0.01f) << c.what;
  }
  // Without the interpolation the rider jumps a whole message's way at 10 Hz.
  EXPECT_GT(ride(false, 6, 0).largestStep, perFrame * 5);
}
