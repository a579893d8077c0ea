// Drawing cost of every scene that draws a world (the showcase by day and night, the test
// track, the 21 levels and the race track) at 1280x720, at each quality level:
//   BM_SceneGl/<scene>/quality:Q/threads:T/drawing_thread:D  the OpenGL backend (Mesa's
//       software renderer when there is no GPU) with T rasteriser threads (LP_NUM_THREADS;
//       0: all cores), drawing as the game does (D 1: on the renderer's own thread, straight
//       into the window) or on the main thread through an offscreen target (D 0)
//   BM_SceneNullCpu/<scene>/quality:Q       the CPU cost of a frame with the null backend
// Each reports fps, triangles and draw calls per frame (budget: 300) and main_cpu_ms, the
// CPU the main thread spent per frame (the engine's frame; the driver's vertex work and
// binning too when it draws there; the rasteriser threads are not counted), and with a
// drawing thread drawing_cpu_ms, that thread's CPU per frame. A frame is finished before the
// next begins, so fps is the same either way: the game gains where it plays the next frame
// while one is drawn. fps_median and main_cpu_median_ms are
// the same from the median frame, steadier on a shared machine where other work slows some
// frames. A level is measured where the rider waits at its start, the chase camera looking
// down the first straight.
//
//   build/bench/bench_render --benchmark_filter='SceneGl/(showcase|Level21)/' --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/scene_run.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/renderer.h"

using namespace platform;

namespace {

using benchsupport::SceneChoice;
using benchsupport::sceneChoices;
using benchsupport::SceneRun;
using benchsupport::window;

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Per frame: its wall-clock and main-thread CPU seconds.
struct FrameTimes {
  std::vector<double> wall, cpu;
};

void report(benchmark::State& state, const Renderer& r, const FrameTimes& t, bool gl) {
  const double frames = double(std::max<benchmark::IterationCount>(1, state.iterations()));
  double cpuSeconds = 0;
  for (double c : t.cpu) cpuSeconds += c;
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draw_calls"] = r.drawCalls();
  state.counters["triangles"] = double(r.stats().triangles);
  state.counters["main_cpu_ms"] = cpuSeconds / frames * 1e3;
  state.counters["main_cpu_median_ms"] = median(t.cpu) * 1e3;
  if (gl && !t.wall.empty()) state.counters["fps_median"] = 1 / median(t.wall);
}

// Runs one frame, recording its times.
template <class Frame>
void timed(FrameTimes& t, Frame&& frame) {
  const double c0 = threadCpuSeconds();
  const auto w0 = std::chrono::steady_clock::now();
  frame();
  t.wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count());
  t.cpu.push_back(threadCpuSeconds() - c0);
}

void BM_SceneGl(benchmark::State& state, const SceneChoice& scene) {
  SdlWindow* w = window(int(state.range(1)));
  if (!w) {
    state.SkipWithError("no offscreen OpenGL context");
    return;
  }
  SceneRun run;
  auto gl = std::make_unique<GlRenderer>(run.engine, *w);
  if (!gl->ok()) {
    state.SkipWithError(gl->error().c_str());
    return;
  }
  GlRenderer* glp = gl.get();
  // As the game draws: on the renderer's own thread, one frame drawn while the next is played,
  // straight into the window.
  const bool threaded = state.range(2) != 0 && glp->drawOnThread();
  glp->keepFrames(state.range(2) == 0);
  run.start(std::move(gl), scene.build, int(state.range(0)));
  // Warm-up: uploads, static batches, glyph atlases.
  for (int i = 0; i < 3; ++i) run.engine.frame(1.0 / 60);
  glp->finish();
  const double drawing0 = glp->drawingThreadCpuSeconds();
  FrameTimes times;
  for (auto _ : state)
    timed(times, [&] {
      run.engine.frame(1.0 / 60);
      glp->finish();
    });
  report(state, *run.renderer, times, true);
  if (threaded)
    state.counters["drawing_cpu_ms"] =
        (glp->drawingThreadCpuSeconds() - drawing0) / double(std::max<benchmark::IterationCount>(1, state.iterations())) * 1e3;
  state.SetLabel(glp->deviceName());
}

void BM_SceneNullCpu(benchmark::State& state, const SceneChoice& scene) {
  SceneRun run;
  run.start(std::make_unique<NullRenderer>(run.engine), scene.build, int(state.range(0)));
  for (int i = 0; i < 3; ++i) run.engine.frame(1.0 / 60);
  FrameTimes times;
  for (auto _ : state) timed(times, [&] { run.engine.frame(1.0 / 60); });
  report(state, *run.renderer, times, false);
}

const bool registered = [] {
  for (const SceneChoice& s : sceneChoices()) {
    benchmark::RegisterBenchmark(("BM_SceneGl/" + s.name).c_str(), BM_SceneGl, s)
        ->ArgNames({"quality", "threads", "drawing_thread"})
        ->ArgsProduct({{0, 1, 2}, {2, 0}, {1, 0}})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
    benchmark::RegisterBenchmark(("BM_SceneNullCpu/" + s.name).c_str(), BM_SceneNullCpu, s)
        ->ArgName("quality")
        ->DenseRange(0, 2)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
