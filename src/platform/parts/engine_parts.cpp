/*
 * Builds the requested parts, publishes each through the engine's services and registers those
 * that run per frame. The services hold plain pointers into this object's members, which remain
 * the owners.
 */
#include "platform/parts/engine_parts.h"

namespace platform {

EngineParts::EngineParts(EnginePartsSettings settings) : prefs(std::move(settings.prefs)) {
  auto& services = engine.services();
  services.prefs = prefs.get();
  if (settings.device) services.device = &device.emplace(*settings.device);
  if (settings.resourceRoots) services.resources = &resources.emplace(std::move(*settings.resourceRoots));
  if (settings.input) {
    services.input = &input.emplace();
    pump.emplace(engine, *input);
  }
  if (settings.physics) {
    services.physics = &physics.emplace();
    engine.addSubsystem(&*physics);
  }
  if (settings.audio) {
    services.audio = &audio.emplace(engine, std::move(settings.audio));
    engine.addSubsystem(&*audio);
  }
  // The pump was built beside the input but is registered only here, because the order of
  // addSubsystem() calls puts it after physics and sound.
  if (pump) engine.addSubsystem(&*pump);
  if (settings.animation) {
    services.animation = &animation.emplace(*settings.animation);
    engine.addSubsystem(&*animation);
  }
  if (settings.nullRenderer) {
    services.renderer = &renderer.emplace(engine);
    engine.addSubsystem(&*renderer);
  }
}

}  // namespace platform
