#pragma once
// The bicycle's sound control: rolling, wind and chain sounds by speed, and the audible and
// control side of a crash (an impact and the rider's cry, the riding controls and the main
// camera switched off). The bicycle's spawn clears `crashed` and switches them back on.

#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "riding/spawn_hooks.h"

namespace platform {
class AudioSource;
class Camera;
class Node;
class RigidBody;
}  // namespace platform

namespace level {

class sesControl : public platform::Behaviour, public riding::CrashSoundReset {
 public:
  platform::Ref<platform::RigidBody> bike;             // the bicycle; its controller tells the brake state
  platform::Ref<platform::Node> test;                  // signal node: x front wheel off the ground, y crashed
  platform::Ref<platform::Node> gameSenario;           // "gameScenario": its keyboardControls stops at a crash
  platform::Ref<platform::Camera> anaKamera;           // the riding camera; its object is switched off at a crash
  platform::Ref<platform::AudioSource> temasSesi;      // rolling
  platform::Ref<platform::AudioSource> rüzgarSesi;     // wind, first layer
  platform::Ref<platform::AudioSource> rüzgarSesi2;    // wind, second layer
  platform::Ref<platform::AudioSource> zincirSesi;     // chain
  platform::Ref<platform::AudioSource> kazaAdamSes;    // the rider's cry after a crash
  std::vector<platform::Ref<platform::AudioSource>> carpmaSesi;  // impacts: entries 1 to 3 are used
  // Set when the crash has been sounded; cleared by the bicycle's spawn.
  bool crashed = false;

  static constexpr float kRollingSpeed = 10;  // km/h: rolling sound above
  static constexpr float kVolumeSpeed = 3;    // km/h: rolling volume follows speed above
  static constexpr float kWindSpeed = 30;     // km/h: wind above
  static constexpr float kChainSpeed = 4;     // km/h: chain at or above
  static constexpr float kCryDelay = 1;       // s from the impact to the cry

  void clearCrashSound() override { crashed = false; }
  void start() override;
  void update() override;
  float speed() const { return bikeSpeed; }

  const char* typeName() const override { return "sesControl"; }
  void dump(nlohmann::json& out) const override;

 private:
  float bikeSpeed = 0;       // km/h, rounded to a tenth
  uint32_t random_ = freshSeed();  // impact choice: a new sequence in every launch
  static uint32_t freshSeed();
  int nextImpact();
};

}  // namespace level
