#pragma once
// What the drawing benchmarks share: the scenes that draw a world, by name, and the engine
// with one of them loaded and a renderer drawing it (OpenGL offscreen or null).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/text/font_system.h"
#include "platform/text/text3d_system.h"
#include "platform/ui/gui.h"
#include "platform/ui/ui_system.h"
#include "platform/window/sdl_window.h"
#include "scenes/level_scene.h"
#include "scenes/showcase.h"
#include "scenes/test_track.h"
#include "support/temp_dir.h"

namespace benchsupport {

struct SceneChoice {
  std::string name;
  platform::SceneBuilder build;
};

// The showcase by day and night, the test track, the 21 levels ("Level1".."Level21") and
// the race track ("RaceTrack").
inline const std::vector<SceneChoice>& sceneChoices() {
  static const std::vector<SceneChoice> all = [] {
    std::vector<SceneChoice> v;
    v.push_back({"showcase", [](platform::Scene& s) { scenes::buildShowcase(s); }});
    v.push_back({"showcase-night", scenes::buildShowcaseNight});
    v.push_back({"test-track", scenes::buildTestTrack});
    for (int level = 1; level <= 21; ++level)
      v.push_back({"Level" + std::to_string(level), [level](platform::Scene& s) { scenes::buildLevel(s, level - 1); }});
    v.push_back({"RaceTrack", scenes::buildRaceTrack});
    return v;
  }();
  return all;
}

// The scene's materials named after the first object that uses each; a stand-in's material
// (far or farthest) gets `standInSuffix` after the name.
inline std::map<const platform::Material*, std::string> materialNames(platform::Scene& scene,
                                                                      const std::string& standInSuffix = "") {
  std::map<const platform::Material*, std::string> names;
  std::vector<platform::Node*> stack;
  for (const auto& r : scene.roots()) stack.push_back(r.get());
  while (!stack.empty()) {
    platform::Node* n = stack.back();
    stack.pop_back();
    for (platform::MeshRenderer* mr : n->getComponents<platform::MeshRenderer>()) {
      if (mr->sharedMaterial()) names.try_emplace(mr->sharedMaterial().get(), n->name);
      if (mr->farMaterial) names.try_emplace(mr->farMaterial.get(), n->name + standInSuffix);
      if (mr->farthestMaterial) names.try_emplace(mr->farthestMaterial.get(), n->name + standInSuffix);
    }
    for (const auto& c : n->children()) stack.push_back(c.get());
  }
  return names;
}

// The engine with one scene loaded and the text and UI systems feeding `renderer`.
struct SceneRun {
  // The services the scene's behaviours wake with (the bicycle's controller reads the
  // preferences and casts its wheel rays); declared first, they outlive the scene.
  testsupport::TempDir dir;
  std::unique_ptr<platform::Prefs> prefs;
  platform::Input input;
  platform::PhysicsWorld physics;
  platform::Engine engine;
  platform::FontSystem fonts;
  platform::Gui gui{fonts};
  std::unique_ptr<platform::Text3DSystem> text;
  std::unique_ptr<platform::UiSystem> ui;
  std::unique_ptr<platform::Renderer> renderer;

  SceneRun() {
    std::string error;
    prefs = platform::Prefs::open(dir.path(), error);
    if (!prefs) throw std::runtime_error(error);
    engine.services().prefs = prefs.get();
    engine.services().input = &input;
    engine.services().physics = &physics;
    engine.addSubsystem(&physics);
  }

  void start(std::unique_ptr<platform::Renderer> r, const platform::SceneBuilder& builder, int quality,
             int width = 1280, int height = 720) {
    renderer = std::move(r);
    renderer->setQualityLevel(quality);
    engine.screen().width = width;
    engine.screen().height = height;
    engine.services().renderer = renderer.get();
    engine.services().gui = &gui;
    text = std::make_unique<platform::Text3DSystem>(engine, fonts);
    ui = std::make_unique<platform::UiSystem>(engine, fonts, nullptr, &gui);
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

// One offscreen window per rasteriser thread count: llvmpipe reads LP_NUM_THREADS when its
// screen is made, so a new count needs a new context. Only the last one is kept.
inline platform::SdlWindow* window(int threads, int width = 1280, int height = 720) {
  static std::unique_ptr<platform::SdlWindow> w;
  static int current = -1;
  if (w && current == threads) return w.get();
  w.reset();
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  setenv("LP_NUM_THREADS", std::to_string(threads > 0 ? unsigned(threads) : cores).c_str(), 1);
  platform::WindowOptions o;
  o.width = width;
  o.height = height;
  o.offscreen = true;
  o.vsync = false;
  std::string err;
  w = platform::SdlWindow::open(o, err);
  if (!w) std::fprintf(stderr, "no offscreen OpenGL: %s\n", err.c_str());
  current = threads;
  return w.get();
}

}  // namespace benchsupport
