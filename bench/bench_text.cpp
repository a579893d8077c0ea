// Text costs per frame: a cached layout, a fresh one per script, and a canvas of UI texts
// whose strings are rewritten every frame (unchanged, as most are, or changed, as a timer).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/text/font_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/gui.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_text.h"

using namespace platform;

namespace {

FontSystem& fonts() {
  static FontSystem f;
  return f;
}

const char* const kTexts[] = {"Einstellungen", "الإعدادات", "设置 你好", "Настройки"};

void BM_LayoutCached(benchmark::State& state) {
  TextStyle s = TextStyle::anchored(24, TextAnchor::MiddleCenter, {300, 60});
  fonts().layout(kTexts[state.range(0)], s);
  for (auto _ : state) benchmark::DoNotOptimize(fonts().layout(kTexts[state.range(0)], s));
}
BENCHMARK(BM_LayoutCached)->DenseRange(0, 3);

void BM_LayoutFresh(benchmark::State& state) {
  TextStyle s = TextStyle::anchored(24, TextAnchor::MiddleCenter, {300, 60});
  for (auto _ : state) benchmark::DoNotOptimize(buildLayout(fonts(), kTexts[state.range(0)], s));
}
BENCHMARK(BM_LayoutFresh)->DenseRange(0, 3);

// 20 UI texts, each written every frame; range(0) = 1 changes the first one (a timer).
void BM_UiFrame(benchmark::State& state) {
  Engine engine;
  Gui gui(fonts());
  UiSystem ui(engine, fonts(), nullptr, &gui);
  engine.addSubsystem(&ui);
  std::vector<UIText*> texts;
  engine.scenes().registerScene(0, "ui", [&](Scene& s) {
    Node& c = s.createRoot("Canvas");
    c.addComponent<Canvas>();
    for (int i = 0; i < 20; ++i) {
      Node& n = c.addChild("t");
      n.addComponent<RectTransform>().place({0, 0}, {150, 20.0f + 30 * float(i)}, {300, 30});
      texts.push_back(&n.addComponent<UIText>());
      texts.back()->fontSize = 20;
    }
  });
  engine.scenes().loadSceneNow(0);
  int frame = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < texts.size(); ++i)
      texts[i]->text =
          (i == 0 && state.range(0)) ? "00:" + std::to_string(frame % 60) + ":00" : "x" + std::to_string(i);
    engine.frame(1.0 / 60);
    ++frame;
  }
}
BENCHMARK(BM_UiFrame)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
