// Drawing cost of every scene that draws a world (the showcase by day and night, the test
// track, the 21 levels and the race track) at 1280x720, at each quality level:
//   BM_SceneGl/<scene>/quality:Q/threads:T  the OpenGL backend (Mesa's software renderer
//       when there is no GPU) with T rasteriser threads (LP_NUM_THREADS; 0: all cores)
//   BM_SceneNullCpu/<scene>/quality:Q       the CPU cost of a frame with the null backend
// Each reports fps, triangles and draw calls per frame (budget: 300) and main_cpu_ms, the
// CPU the main thread spent per frame (the engine's frame, the driver's vertex work and
// binning; the rasteriser threads are not counted). A level is measured where the rider
// waits at its start, the chase camera looking down the first straight.
//
//   build/bench/bench_render --benchmark_filter='SceneGl/(showcase|Level21)/' --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include "support/temp_dir.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/renderer.h"
#include "platform/text/font_system.h"
#include "platform/text/text3d_system.h"
#include "platform/ui/gui.h"
#include "platform/ui/ui_system.h"
#include "platform/window/sdl_window.h"
#include "scenes/level_scene.h"
#include "scenes/showcase.h"
#include "scenes/test_track.h"

using namespace platform;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct SceneChoice {
  std::string name;
  SceneBuilder build;
};

const std::vector<SceneChoice>& sceneChoices() {
  static const std::vector<SceneChoice> all = [] {
    std::vector<SceneChoice> v;
    v.push_back({"showcase", [](Scene& s) { scenes::buildShowcase(s); }});
    v.push_back({"showcase-night", scenes::buildShowcaseNight});
    v.push_back({"test-track", scenes::buildTestTrack});
    for (int level = 1; level <= 21; ++level)
      v.push_back({"Level" + std::to_string(level), [level](Scene& s) { scenes::buildLevel(s, level - 1); }});
    v.push_back({"RaceTrack", scenes::buildRaceTrack});
    return v;
  }();
  return all;
}

// The engine with one scene loaded and the text and UI systems feeding `renderer`.
struct SceneRun {
  // The services the scene's behaviours wake with (the bicycle's controller reads the
  // preferences and casts its wheel rays); declared first, they outlive the scene.
  testsupport::TempDir dir;
  std::unique_ptr<Prefs> prefs;
  Input input;
  PhysicsWorld physics;
  Engine engine;
  FontSystem fonts;
  Gui gui{fonts};
  std::unique_ptr<Text3DSystem> text;
  std::unique_ptr<UiSystem> ui;
  std::unique_ptr<Renderer> renderer;

  SceneRun() {
    std::string error;
    prefs = Prefs::open(dir.path(), error);
    if (!prefs) throw std::runtime_error(error);
    engine.services().prefs = prefs.get();
    engine.services().input = &input;
    engine.services().physics = &physics;
    engine.addSubsystem(&physics);
  }

  void start(std::unique_ptr<Renderer> r, const SceneBuilder& builder, int quality) {
    renderer = std::move(r);
    renderer->setQualityLevel(quality);
    engine.screen().width = kWidth;
    engine.screen().height = kHeight;
    engine.services().renderer = renderer.get();
    engine.services().gui = &gui;
    text = std::make_unique<Text3DSystem>(engine, fonts);
    ui = std::make_unique<UiSystem>(engine, fonts, nullptr, &gui);
    text->setOutput(&renderer->drawList());
    ui->setOutput(&renderer->drawList());
    engine.addSubsystem(ui.get());
    engine.addSubsystem(text.get());
    engine.addSubsystem(renderer.get());
    engine.scenes().registerScene(0, "scene", builder);
    engine.scenes().loadSceneNow(0);
  }
  ~SceneRun() {
    engine.shutdown();  // scenes go before the renderer and the services they use
    if (renderer) engine.removeSubsystem(renderer.get());
    if (text) engine.removeSubsystem(text.get());
    if (ui) engine.removeSubsystem(ui.get());
  }
};

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One offscreen window per rasteriser thread count: llvmpipe reads LP_NUM_THREADS when its
// screen is made, so a new count needs a new context. Only the last one is kept.
SdlWindow* window(int threads) {
  static std::unique_ptr<SdlWindow> w;
  static int current = -1;
  if (w && current == threads) return w.get();
  w.reset();
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  setenv("LP_NUM_THREADS", std::to_string(threads > 0 ? unsigned(threads) : cores).c_str(), 1);
  WindowOptions o;
  o.width = kWidth;
  o.height = kHeight;
  o.offscreen = true;
  o.vsync = false;
  std::string err;
  w = SdlWindow::open(o, err);
  if (!w) std::fprintf(stderr, "bench_render: no offscreen OpenGL: %s\n", err.c_str());
  current = threads;
  return w.get();
}

void report(benchmark::State& state, const Renderer& r, double cpuSeconds) {
  const double frames = double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draw_calls"] = r.drawCalls();
  state.counters["triangles"] = double(r.stats().triangles);
  state.counters["main_cpu_ms"] = cpuSeconds / frames * 1e3;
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
  run.start(std::move(gl), scene.build, int(state.range(0)));
  // Warm-up: uploads, static batches, glyph atlases.
  for (int i = 0; i < 3; ++i) run.engine.frame(1.0 / 60);
  glp->finish();
  double cpu = 0;
  for (auto _ : state) {
    const double t0 = threadCpuSeconds();
    run.engine.frame(1.0 / 60);
    glp->finish();
    cpu += threadCpuSeconds() - t0;
  }
  report(state, *run.renderer, cpu);
  state.SetLabel(glp->deviceName());
}

void BM_SceneNullCpu(benchmark::State& state, const SceneChoice& scene) {
  SceneRun run;
  run.start(std::make_unique<NullRenderer>(run.engine), scene.build, int(state.range(0)));
  for (int i = 0; i < 3; ++i) run.engine.frame(1.0 / 60);
  double cpu = 0;
  for (auto _ : state) {
    const double t0 = threadCpuSeconds();
    run.engine.frame(1.0 / 60);
    cpu += threadCpuSeconds() - t0;
  }
  report(state, *run.renderer, cpu);
}

const bool registered = [] {
  for (const SceneChoice& s : sceneChoices()) {
    benchmark::RegisterBenchmark(("BM_SceneGl/" + s.name).c_str(), BM_SceneGl, s)
        ->ArgNames({"quality", "threads"})
        ->ArgsProduct({{0, 1, 2}, {2, 0}})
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
