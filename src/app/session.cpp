#include "app/session.h"

#include "app/autopilot.h"
#include "app/display.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "platform/core/engine.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/input/input_pump.h"
#include "platform/prefs/prefs.h"
#include "platform/resources/resources.h"
#include "scenes/scene_registry.h"

#include "platform/audio/audio_system.h"
#include "platform/physics/physics_world.h"

namespace app {

namespace {

// Extensions that options turn on; each lives in its own file of src/app.
std::vector<std::unique_ptr<Extension>> makeExtensions(const Options& options, platform::Engine& engine,
                                                       platform::InputPump& pump);

}  // namespace

int run(const Options& options, const char* argv0) {
  std::string error;
  // A dump only reads: it works on a store that cannot be written (a read-only directory).
  auto prefs = platform::Prefs::open(
      options.dataDir, error, options.dumpPrefs ? platform::Prefs::Access::ReadOnly : platform::Prefs::Access::Auto);
  if (!prefs) {
    std::fprintf(stderr, "trelvan: %s\n", error.c_str());
    return 1;
  }
  if (options.dumpPrefs) {
    std::fputs(prefs->formatDump().c_str(), stdout);
    return 0;
  }
  if (prefs->readOnly())
    std::fprintf(stderr, "trelvan: the preferences cannot be saved (%s); changes last for this run only\n",
                 prefs->readOnlyReason().c_str());

  platform::Engine engine;
  platform::Device device;
  platform::Resources resources(platform::Resources::defaultRoots(argv0));
  platform::Input input;
  platform::InputPump pump(engine, input);
  auto& services = engine.services();
  services.prefs = prefs.get();
  services.device = &device;
  services.resources = &resources;
  services.input = &input;

  platform::PhysicsWorld physics;
  services.physics = &physics;
  engine.addSubsystem(&physics);
  platform::AudioSystem audio(engine, platform::makeAudioBackend(options.headless));
  services.audio = &audio;
  engine.addSubsystem(&audio);
  engine.addSubsystem(&pump);

  auto extensions = makeExtensions(options, engine, pump);
  // Scenes go before the services and extensions they use (declared above, so destroyed
  // after this guard).
  struct SceneTeardown {
    platform::Engine& engine;
    ~SceneTeardown() { engine.shutdown(); }
  } teardown{engine};

  scenes::registerScenes(engine.scenes());
  auto first = engine.scenes().resolve(options.scene);
  if (!first) {
    std::fprintf(stderr, "trelvan: unknown scene '%s'; known scenes:", options.scene.c_str());
    for (auto& [i, name] : engine.scenes().list()) std::fprintf(stderr, " %d (%s)", i, name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  engine.scenes().loadSceneNow(*first);
  for (auto& e : extensions) e->started(engine);

  // A headless run is a simulation: unless told otherwise every frame lasts 1/60 s and
  // the loop runs as fast as it can. A windowed run follows the real clock.
  const bool simulated = options.headless || options.fixedFrameTime.has_value();
  const double fixedDt = options.fixedFrameTime.value_or(1.0 / 60.0);
  auto last = std::chrono::steady_clock::now();
  for (int64_t frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
    bool go = true;
    for (auto& e : extensions) go = e->beforeFrame(engine) && go;
    if (!go) break;
    double dt = fixedDt;
    if (!simulated) {
      auto now = std::chrono::steady_clock::now();
      dt = frame == 0 ? fixedDt : std::chrono::duration<double>(now - last).count();
      last = now;
    }
    engine.frame(dt);
    if (engine.quitRequested() || device.quitRequested()) break;
  }

  int status = 0;
  for (auto& e : extensions) {
    e->finished(engine);
    if (status == 0) status = e->exitStatus();
  }
  if (!options.dumpScene.empty()) {
    std::ofstream out(options.dumpScene);
    out << engine.dumpSceneJson() << "\n";
    out.flush();
    if (!out) {
      std::fprintf(stderr, "trelvan: could not write the scene dump to %s\n", options.dumpScene.c_str());
      return 1;
    }
  }
  return status;
}

namespace {

std::vector<std::unique_ptr<Extension>> makeExtensions(const Options& options, platform::Engine& engine,
                                                       platform::InputPump& pump) {
  std::vector<std::unique_ptr<Extension>> out;
  // The window and renderer, the autopilot and others add themselves here.
  out.push_back(makeDisplay(options, engine, pump));
  if (options.autopilot) out.push_back(makeAutopilot());
  return out;
}

}  // namespace

}  // namespace app
