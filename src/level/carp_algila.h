#pragma once
// The crash detector on the bicycle: a contact above 15.5 km/h with anything not tagged
// "Terrain" is a crash. It raises the crash request on the signal node (the bicycle controller
// acts on it), vibrates the phone unless "vib" is 1 and, at most once a minute of game clock
// after a checkpoint, shows the checkpoint notice.

#include "platform/core/component.h"

namespace platform {
class Node;
class RigidBody;
}  // namespace platform

namespace level {

class carpAlgila : public platform::Behaviour {
 public:
  platform::Ref<platform::RigidBody> bikeRigid;  // the bicycle's body
  platform::Ref<platform::Node> test;            // signal node: x airborne, y crashed, z crash requested
  platform::Ref<platform::Node> Checkkk;         // the checkpoint notice

  // Contacts at this rounded speed or slower are no crash, km/h.
  static constexpr float kCrashSpeed = 15.5f;
  // Game-clock seconds between two checkpoint notices.
  static constexpr float kNoticeCooldown = 60;

  void onTriggerEnter(platform::Collider& other) override;
  float speed() const { return bikeSpeed; }

  const char* typeName() const override { return "carpAlgila"; }
  void dump(nlohmann::json& out) const override;

 private:
  float bikeSpeed = 0;  // km/h at the last contact, rounded to a tenth
};

}  // namespace level
