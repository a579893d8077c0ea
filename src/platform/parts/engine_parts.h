#pragma once
// The engine and the parts a run asks for (preferences, device, shipped data, input, physics,
// sound, poses, the headless renderer), each optional, set as the engine's services and added
// as its subsystems in the frame's order: physics, sound, input, animation, drawing. The game
// and every small test world get their engine from here; what they add on top (services
// clients, adverts, test doubles) they wire themselves.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/anim/animation_system.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/input/input_pump.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/prefs.h"
#include "platform/render/renderer.h"
#include "platform/resources/resources.h"

namespace platform {

struct EnginePartsSettings {
  std::unique_ptr<Prefs> prefs;                                   // null: no store
  std::optional<DeviceInfo> device;                               // nullopt: none
  std::optional<std::vector<std::filesystem::path>> resourceRoots;  // nullopt: no shipped data
  bool input = true;                                              // the input with its pump
  bool physics = false;
  std::unique_ptr<AudioBackend> audio;                            // null: no sound
  std::optional<bool> animation;                                  // set: poses, built when true
  bool nullRenderer = false;                                      // the headless renderer
};

class EngineParts {
 public:
  explicit EngineParts(EnginePartsSettings settings);
  // Scenes go before the parts they use.
  ~EngineParts() { engine.shutdown(); }
  EngineParts(const EngineParts&) = delete;
  EngineParts& operator=(const EngineParts&) = delete;

  // Declared in the order they are wired, so that each goes before what it uses.
  std::unique_ptr<Prefs> prefs;
  Engine engine;
  std::optional<Device> device;
  std::optional<Resources> resources;
  std::optional<Input> input;
  std::optional<InputPump> pump;
  std::optional<PhysicsWorld> physics;
  std::optional<AudioSystem> audio;
  std::optional<AnimationSystem> animation;
  std::optional<NullRenderer> renderer;
};

}  // namespace platform
