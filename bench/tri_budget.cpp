// Where a frame's triangles go: one scene drawn at one quality level where the rider waits
// at its start (as bench_render measures it), its triangles summed per pass (each view, the
// shadow map) and per material, named after the first object that uses it, and detail level.
//
//   build/bench/tri_budget --scene Level1 --quality 1 [--no-ground-occlusion]
//
// The software renderer's main thread pays for each triangle sent (setup and binning), so
// this says where a scene's frame time goes. Uses the null backend: the same walk, batching
// and culling as the OpenGL one.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/scene_run.h"
#include "platform/core/scene.h"
#include "platform/render/mesh_renderer.h"

using namespace platform;

namespace {

std::string levelName(const DrawItem& it) {
  if (it.merged >= 0) return "merged";
  if (it.drawFrom <= 0 && it.drawTo >= 1e29f) return "";
  if (it.drawFrom <= 0) return "near";
  return "from " + std::to_string(int(it.drawFrom)) + " m";
}

}  // namespace

int main(int argc, char** argv) {
  std::string sceneName = "Level1";
  int quality = 1;
  bool noOcclusion = false;
  CLI::App app{"Where a scene's triangles go, per pass and material"};
  app.add_option("--scene", sceneName, "showcase, showcase-night, test-track, Level1..Level21 or RaceTrack");
  app.add_option("--quality", quality, "0..2")->check(CLI::Range(0, 2));
  app.add_flag("--no-ground-occlusion", noOcclusion, "draw what the ground hides too, to compare");
  CLI11_PARSE(app, argc, argv);

  const auto& choices = benchsupport::sceneChoices();
  auto choice = std::find_if(choices.begin(), choices.end(), [&](const auto& c) { return c.name == sceneName; });
  if (choice == choices.end()) {
    std::fprintf(stderr, "tri_budget: no scene %s\n", sceneName.c_str());
    return 2;
  }
  benchsupport::SceneRun run;
  run.start(std::make_unique<NullRenderer>(run.engine), choice->build, quality);
  run.renderer->setGroundOcclusion(!noOcclusion);
  for (int i = 0; i < 3; ++i) run.engine.frame(1.0 / 60);
  const RenderFrame& f = run.renderer->lastFrame();
  const auto names = benchsupport::materialNames(*run.engine.scenes().activeScene(), " (stand-in)");

  auto nameOf = [&](const DrawItem& it) {
    // A painted merged item's material is the renderer's own: named after its first part's.
    const bool painted = it.merged >= 0 && f.merged[size_t(it.merged)].painted;
    auto n = names.find(painted ? f.items[f.merged[size_t(it.merged)].parts.front()].material : it.material);
    std::string s = n == names.end() ? "?" : n->second;
    const std::string level = painted ? "merged, painted" : levelName(it);
    return level.empty() ? s : s + " [" + level + "]";
  };
  auto printPass = [&](const char* title, const std::vector<uint32_t>& items, const DrawRanges& parts) {
    std::map<std::string, std::pair<size_t, int>> sum;  // name -> triangles, items
    size_t total = 0;
    for (uint32_t i : items) {
      const DrawItem& it = f.items[i];
      const size_t n = f.triangles(i, parts);
      auto& s = sum[nameOf(it)];
      s.first += n;
      ++s.second;
      total += n;
    }
    std::vector<std::pair<std::string, std::pair<size_t, int>>> rows(sum.begin(), sum.end());
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.second.first > b.second.first; });
    size_t runs = 0;  // index runs sent: an item drawn whole is one, a culled one its ranges
    for (uint32_t i : items) runs += parts.whole(i) ? 1 : parts.count[i];
    std::printf("%s: %zu triangles in %zu items, %zu index runs\n", title, total, items.size(), runs);
    for (const auto& [name, s] : rows) std::printf("  %8zu  %3d  %s\n", s.first, s.second, name.c_str());
    return total;
  };
  size_t all = 0;
  if (f.sunShadows) all += printPass("shadow map", f.shadowCasters, f.shadowParts);
  for (size_t v = 0; v < f.views.size(); ++v) {
    const std::string title = "view " + std::to_string(v) + " (" +
                              (f.views[v].camera ? f.views[v].camera->node().name : std::string("?")) + ")";
    all += printPass(title.c_str(), f.views[v].visible, f.views[v].parts);
  }
  std::printf("%s quality %d: %zu triangles in all passes (the renderer counts %zu)\n", sceneName.c_str(), quality, all,
              run.renderer->stats().triangles);
  return 0;
}
