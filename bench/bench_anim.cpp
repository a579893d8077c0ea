// Cost of the rider for one frame: the animation system's work on the bicycle's rider.
//
//   BM_RiderFrame          Logic_anim's frame (lean, posture, low-speed layer, look target)
//                          and the animator: the seated pose with its pedal stroke and the
//                          lean and posture blends, the low-speed layer laid over it at half
//                          weight, the IK pass with both hand goals and the look-at.
//   BM_RiderFrameHeadless  the same in a run that draws nothing: no poses are built, only
//                          the IK pass's goals are set.
//
// Target: 20 µs or less per rider per frame (a level's whole frame has 0.8 ms): the Time
// column is the time of one rider's frame.

#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/prefs/prefs.h"
#include "riding/control_hub.h"
#include "riding/logic_anim.h"
#include "scenes/bicycle.h"
#include "support/temp_dir.h"

namespace {

void riderFrames(benchmark::State& state, bool drawPoses) {
  testsupport::TempDir dir;
  std::string error;
  auto prefs = platform::Prefs::open(dir.path(), error);  // the bicycle's controller reads one
  platform::Engine engine;
  platform::AnimationSystem animation(drawPoses);
  engine.services().animation = &animation;
  engine.services().prefs = prefs.get();
  riding::controlHub* hub = nullptr;
  riding::Logic_anim* logic = nullptr;
  platform::Animator* animator = nullptr;
  engine.scenes().registerScene(0, "rider", [&](platform::Scene& s) {
    platform::Node& game = s.createRoot("gameScenario");
    hub = &game.addComponent<riding::controlHub>();
    platform::Node& bike = s.createRoot("rigid_bike");
    scenes::buildBicycle(bike);
    platform::Node* rider = bike.find("rider");
    logic = rider->getComponent<riding::Logic_anim>();
    animator = rider->getComponent<platform::Animator>();
  });
  engine.scenes().loadSceneNow(0);
  animator->setLayerWeight(3, 0.5f);
  const float dt = 1.0f / 60;
  int64_t frame = 0;
  for (auto _ : state) {
    // Steering and pedalling that keep the blends moving.
    const float t = float(frame++) * dt;
    hub->Horizontal = std::sin(t * 1.3f);
    hub->Vertical = 0.5f + 0.5f * std::sin(t * 0.7f);
    logic->update();
    animation.animate(dt);
    benchmark::DoNotOptimize(animator->skeleton.bone(platform::HumanBone::RightHand)->localRotation());
  }
  engine.shutdown();
}

void BM_RiderFrame(benchmark::State& state) { riderFrames(state, true); }
void BM_RiderFrameHeadless(benchmark::State& state) { riderFrames(state, false); }
BENCHMARK(BM_RiderFrame);
BENCHMARK(BM_RiderFrameHeadless);

}  // namespace

BENCHMARK_MAIN();
