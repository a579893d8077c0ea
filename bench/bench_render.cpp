// Drawing cost of the showcase scene (terrain, 200 trees, the bicycle, water, UI and nine
// 3D texts) at 1280x720: frames per second with the OpenGL backend (Mesa's software
// renderer when there is no GPU) at each quality level, and the CPU cost of a frame with
// the null backend. Each run reports its draw calls per frame (budget: 300).

#include <benchmark/benchmark.h>

#include "support/temp_dir.h"

#include <cstdio>
#include <memory>

#include <stdexcept>
#include <string>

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
#include "scenes/showcase.h"
#include "scenes/test_track.h"

using namespace platform;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// The engine with the showcase loaded and the text and UI systems feeding `renderer`.
struct ShowcaseRun {
  // The services the scene's behaviours wake with (the parked bicycle's controller reads the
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

  ShowcaseRun() {
    std::string error;
    prefs = Prefs::open(dir.path(), error);
    if (!prefs) throw std::runtime_error(error);
    engine.services().prefs = prefs.get();
    engine.services().input = &input;
    engine.services().physics = &physics;
    engine.addSubsystem(&physics);
  }

  void start(
      std::unique_ptr<Renderer> r, SceneBuilder builder = [](Scene& s) { scenes::buildShowcase(s); }) {
    renderer = std::move(r);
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
    engine.scenes().registerScene(0, "scene", std::move(builder));
    engine.scenes().loadSceneNow(0);
  }
  ~ShowcaseRun() {
    engine.shutdown();  // scenes go before the renderer and the services they use
    engine.removeSubsystem(renderer.get());
    engine.removeSubsystem(text.get());
    engine.removeSubsystem(ui.get());
  }
};

SdlWindow* window() {
  static std::unique_ptr<SdlWindow> w = [] {
    WindowOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.offscreen = true;
    o.vsync = false;
    std::string err;
    auto win = SdlWindow::open(o, err);
    if (!win) std::fprintf(stderr, "bench_render: no offscreen OpenGL: %s\n", err.c_str());
    return win;
  }();
  return w.get();
}

void BM_ShowcaseGl(benchmark::State& state) {
  SdlWindow* w = window();
  if (!w) {
    state.SkipWithError("no offscreen OpenGL context");
    return;
  }
  ShowcaseRun run;
  auto gl = std::make_unique<GlRenderer>(run.engine, *w);
  if (!gl->ok()) {
    state.SkipWithError(gl->error().c_str());
    return;
  }
  GlRenderer* glp = gl.get();
  run.start(std::move(gl));
  run.renderer->setQualityLevel(int(state.range(0)));
  // Warm-up: uploads, static batches, glyph atlases.
  for (int i = 0; i < 3; ++i) run.engine.frame(1.0 / 60);
  glp->finish();
  for (auto _ : state) {
    run.engine.frame(1.0 / 60);
    glp->finish();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draw_calls"] = run.renderer->drawCalls();
  state.counters["triangles"] = double(run.renderer->stats().triangles);
  state.SetLabel(glp->deviceName());
}
BENCHMARK(BM_ShowcaseGl)
    ->ArgName("quality")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

void BM_ShowcaseNullCpu(benchmark::State& state) {
  ShowcaseRun run;
  run.start(std::make_unique<NullRenderer>(run.engine));
  run.renderer->setQualityLevel(int(state.range(0)));
  for (int i = 0; i < 3; ++i) run.engine.frame(1.0 / 60);
  for (auto _ : state) run.engine.frame(1.0 / 60);
  state.counters["draw_calls"] = run.renderer->drawCalls();
}
BENCHMARK(BM_ShowcaseNullCpu)->ArgName("quality")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A whole riding level: the test track with its 1,500 trees, the bicycle, rider and riding
// screen; the draw calls show the batching against the budget of 300.
void BM_TestTrackNullCpu(benchmark::State& state) {
  ShowcaseRun run;
  run.start(std::make_unique<NullRenderer>(run.engine), scenes::buildTestTrack);
  run.renderer->setQualityLevel(int(state.range(0)));
  for (int i = 0; i < 3; ++i) run.engine.frame(1.0 / 60);
  for (auto _ : state) run.engine.frame(1.0 / 60);
  state.counters["draw_calls"] = run.renderer->drawCalls();
}
BENCHMARK(BM_TestTrackNullCpu)->ArgName("quality")->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
