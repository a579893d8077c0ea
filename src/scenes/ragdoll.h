#pragma once
// The rider's ragdoll: the template that Logic_anim copies into the scene at a crash, at the
// world pose of its `bikee` node (the bicycle's frame), thrown with the bicycle's velocity.
//
//   adam3-(Clone)            the copy's root: KelboTest.Spawn removes it by this name
//     char_ragDoll(Clone)    the bodies: the restart key (L) removes them by this name; the
//                            root then removes itself (RagdollShell), so no empty roots gather
//       Hips, Spine, Neck, {Left,Right}UpperArm, ..Forearm, ..Thigh, ..Shin
//
// Eleven bodies on the "Ragdoll" layer, capsules and boxes for the rider's bones (a forearm
// carries its hand, a shin its foot, the spine the chest, the neck the head), dressed with
// the rider's parts, joined to their parents by ConfigurableJoints limited like a human body
// (knees and elbows bend one way, the spine and neck a little), 72 kg in all (the rider's
// share of the bicycle's 85 kg). They start where the rider's bones were at the crash.

#include <vector>

#include "garage/rider_choice.h"
#include "platform/core/component.h"
#include "platform/core/scene.h"
#include "scenes/rider.h"

namespace platform {
class RigidBody;
}

namespace scenes {

inline constexpr float kRiderMass = 72;  // kg

// Removes the ragdoll's root once its bodies are gone (taken by the restart key), and lays
// the bodies to rest once they have come down: lying on a slope, the limbs' contacts and
// joints keep trading a few cm/s (and the light arms twitch about their own axes at up to
// 1.5 rad/s against the heavy chest), so that Bullet's own sleeping never comes and the whole
// creeps downhill. Once every body has stayed under kStillSpeed, and within kStillDrift of
// where it was, for kStillFor, all of them sleep together (until something awake touches
// them). A twitch moves no body anywhere; a slow slide or roll does, and goes on.
class RagdollShell : public platform::Behaviour {
 public:
  static constexpr float kStillSpeed = 0.2f;  // m/s
  static constexpr float kStillDrift = 0.1f;  // m
  static constexpr float kStillFor = 1.0f;    // s of game time
  float still = 0;                            // s every body has kept still so far

  void lateUpdate() override;
  const char* typeName() const override { return "RagdollShell"; }
  void dump(nlohmann::json& out) const override;

 private:
  std::vector<platform::Vec3> from_;  // each body's position when `still` started counting
};

struct RagdollSettings {
  RiderMaterials materials;  // what the parts are built in
  // Every rider's set: adamRagdoll dresses the copy in the one in use (empty: no dresser).
  std::vector<garage::RiderMaterial> wardrobe;
  RiderRig rig;  // the bicycle's contact points (for the seated pose)
  // The body whose velocity the copy takes when it is made (null: at rest), and the
  // animator whose bones it starts on (null: the seated pose). Both must outlive the
  // template, as the bicycle's own body and rider do.
  platform::Ref<platform::RigidBody> bike;
  platform::Ref<platform::Animator> rider;
};

// The template ("adam3-"; copies "adam3-(Clone)").
platform::Template ragdollTemplate(const RagdollSettings& settings);

}  // namespace scenes
