// The level chooser's maps: drawing one level's map on the CPU (its plan, ground at the map's
// resolution, forest and picture), for the shortest, a middle and the longest level. The menu
// draws the shown level and its two neighbours, the level-end panel the same when it opens.

#include <benchmark/benchmark.h>

#include "scenes/level_previews.h"
#include "scenes/level_table.h"

namespace {

void BM_LevelMap(benchmark::State& state) {
  const scenes::LevelRow& row = scenes::levelTable()[size_t(state.range(0))];
  for (auto _ : state) {
    scenes::LevelMap map = scenes::drawLevelMap(row);
    benchmark::DoNotOptimize(map.image.pixels.data());
  }
  state.SetLabel("level " + std::to_string(state.range(0) + 1));
}
BENCHMARK(BM_LevelMap)->Arg(0)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
