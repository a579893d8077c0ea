// Whole autopilot rides of the test track and of levels 1 and 21, headless, through the game as main() runs it:
// the session with its store, engine, physics, sound and display extensions, the scene,
// the bicycle's controllers, the riding screen and the autopilot, to the end of the ride
// (stopped past the finish). Reports game seconds ridden per wall second of riding as
// `realtime_factor` (target: 500 or more; every level's check rides a whole level on every
// CI run), the same per second of this thread's CPU time as `cpu_realtime_factor` (what a
// loaded machine does not blur), and the wall time of building the scene as `load_s`.

#include <benchmark/benchmark.h>

#include "support/temp_dir.h"

#include <time.h>

#include <chrono>
#include <cstdio>

#include "app/options.h"
#include "app/session.h"
#include "platform/core/engine.h"

namespace {

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A whole ride of `scene` (a level waits out its 9 s countdown first, counted as ridden).
void ride(benchmark::State& state, const char* scene) {
  using clock = std::chrono::steady_clock;
  double rideWall = 0, rideCpu = 0, rideGame = 0, loadWall = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    testsupport::TempDir dir;
    app::Options options;
    options.headless = true;
    options.scene = scene;
    options.autopilot = true;
    options.dataDir = dir.path().string();
    int status = 0;
    const auto t0 = clock::now();
    auto session = app::Session::start(options, nullptr, status);
    if (!session) {
      state.SkipWithError("the session did not start");
      return;
    }
    const auto t1 = clock::now();
    const double gameStart = session->engine().time().time();
    const double cpuStart = threadCpuSeconds();
    while (session->frame()) {}
    const auto t2 = clock::now();
    rideCpu += threadCpuSeconds() - cpuStart;
    const double ride = session->engine().time().time() - gameStart;
    if (session->finish() != 0) {
      state.SkipWithError("the ride ended with a failure");
      return;
    }
    const double wall = std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(wall);
    loadWall += std::chrono::duration<double>(t1 - t0).count();
    rideWall += wall;
    rideGame += ride;
    frames += session->framesRun();
  }
  const double n = double(state.iterations());
  state.counters["realtime_factor"] = rideWall > 0 ? rideGame / rideWall : 0;
  state.counters["cpu_realtime_factor"] = rideCpu > 0 ? rideGame / rideCpu : 0;
  state.counters["game_s"] = rideGame / n;
  state.counters["frames"] = double(frames) / n;
  state.counters["frame_us"] = frames > 0 ? rideWall * 1e6 / double(frames) : 0;
  state.counters["load_s"] = loadWall / n;
}
void BM_TestTrackRide(benchmark::State& state) { ride(state, "test-track"); }
BENCHMARK(BM_TestTrackRide)->UseManualTime()->Unit(benchmark::kMillisecond);
// The first and the last (longest, most obstacles) level.
void BM_Level1Ride(benchmark::State& state) { ride(state, "1"); }
BENCHMARK(BM_Level1Ride)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_Level21Ride(benchmark::State& state) { ride(state, "21"); }
BENCHMARK(BM_Level21Ride)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
