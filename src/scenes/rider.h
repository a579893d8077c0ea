#pragma once
// The rider: a skeleton (platform/anim) on the bicycle, dressed in riding gear (full-face
// helmet, jersey, baggy shorts with knee pads, gloves, flat-pedal shoes) as rounded parts on
// its bones, posed in code by RiderPoses and pinned to the bar by Logic_anim's IK pass.
//
//   rider (Logic_anim, Animator)
//     root
//       Hips                the body; hidden while the ragdoll lies in its place
//         Spine/Chest/Neck/Head, Chest/{Left,Right}UpperArm/..Forearm/..Hand,
//         {Left,Right}Thigh/..Shin/..Foot
//
// Coordinates: the rider's frame is the bicycle body's (origin at axle height, +z forward,
// metres); the skeleton's bind pose stands upright with the arms hanging, every bone's
// rotation identity, so each part is modelled along its bone in that frame.

#include <array>
#include <memory>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/anim/skeleton.h"
#include "platform/core/math.h"

namespace platform {
class Material;
class Node;
class WheelCollider;
}  // namespace platform

namespace scenes {

// One rider's clothes: the material set that dresses both the riding body and its ragdoll.
struct RiderLook {
  platform::Color jersey, jerseyTrim, shorts, pads, helmet, helmetTrim, skin, gloves, shoes;
};
inline constexpr int kRiderCount = 6;
// The look of rider `index` (0 is the default rider; other indices wrap into the table).
const RiderLook& riderLook(int index);

// The materials made from a look, shared by every part of one rider (and its ragdoll).
struct RiderMaterials {
  std::shared_ptr<platform::Material> jersey, jerseyTrim, shorts, pads, helmet, helmetTrim, skin, gloves, shoes, visor;
  static RiderMaterials of(const RiderLook& look);
  // The body-part slots in the order every rider shares (the garage swaps slot k for slot k).
  std::vector<std::shared_ptr<platform::Material>> slots() const;
};

// Where the bicycle puts the rider's contact points, in the bicycle's frame.
struct RiderRig {
  platform::Vec3 bottomBracket{0, 0, -0.12f};
  float crankLength = 0.17f;  // m
  float pedalX = 0.15f;       // m, pedal centre from the centre line
  // Pedal turns per rear-wheel turn (a 32-tooth ring on a 13-tooth cog, inverted).
  float crankPerWheel = 0.40f;
  platform::Vec3 grip{0.35f, 0.68f, 0.29f};      // right grip on the bar (the left is mirrored)
  float groundY = -0.36f;                        // m, the ground under the wheels at rest
  platform::Ref<platform::WheelCollider> rearWheel;  // its spin turns the cranks
  platform::Ref<platform::Node> crank;               // turned about x by the crank angle
};

// The wrist (the hand bone's origin) of a hand holding the grip at `grip`, and the hand's
// rotation there: fingers forward and down round the bar, palm down, thumb inwards. The IK
// targets on the handlebar carry these.
platform::Vec3 wristOnGrip(platform::Vec3 grip, float side);
platform::Quat gripRotation(float side);
// The ankle (the foot bone's origin) over a pedal centre, in the bicycle's frame: the ball
// of the foot on the spindle.
inline constexpr platform::Vec3 kAnkleOverPedal{0, 0.09f, -0.10f};

// Bind offset of a bone from its parent, m (the hips' is the standing pose's).
platform::Vec3 boneOffset(platform::HumanBone b);
// World frame (rider frame) of every bone for a pose, from the root.
struct BoneFrame {
  platform::Vec3 position;
  platform::Quat rotation;
};
std::array<BoneFrame, platform::kHumanBoneCount> boneFrames(const platform::Pose& pose);

// The rider's rounded parts on one bone node, in its bind frame.
void addBoneParts(platform::Node& bone, platform::HumanBone b, const RiderMaterials& m);

// The poses in code. Layer 0: seated riding with the pedal stroke, blended by "lean"
// (-1..1, the body into the curve), "moveAlong" (1 out of the saddle with the chest low,
// -1 the weight back over the rear wheel) and "reverseSpeed" (0..1, sitting up and back).
// Layer 3: at rest, upright, the left foot down on the ground and the right on its pedal.
// Layers 1 and 2 have no pose of their own.
class RiderPoses : public platform::PoseSource {
 public:
  explicit RiderPoses(const RiderRig& rig) : rig_(rig) {}
  void advance(const platform::Animator& animator, float dt) override;
  bool layerPose(const platform::Animator& animator, int layer, platform::Pose& out) override;

  // Right crank angle, degrees: 0 forward, 90 down.
  float crankDegrees() const { return crank_; }
  void setCrankDegrees(float degrees);
  // A pedal centre in the bicycle's frame at the current crank angle (side 1 right, -1 left).
  platform::Vec3 pedal(float side) const;
  platform::Pose riding(float lean, float moveAlong, float reverseSpeed) const;
  platform::Pose footDown() const;

 private:
  RiderRig rig_;
  float crank_ = 0;
};

// Builds the rider's skeleton, body and animator under `rider` (which gets the Animator;
// Logic_anim is the caller's). Returns the pose source.
std::shared_ptr<RiderPoses> buildRider(platform::Node& rider, const RiderRig& rig, const RiderMaterials& m);

}  // namespace scenes
