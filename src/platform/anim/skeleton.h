#pragma once
// A humanoid skeleton on the scene tree. The bones are nodes under one root node, named and
// nested as the standard layout below, so that a bone is reachable by path from the object
// that carries the skeleton ("root/Hips", "root/Hips/Spine/Chest/Neck/Head"):
//
//   root
//     Hips
//       Spine / Chest / Neck / Head
//       Chest / LeftUpperArm / LeftForearm / LeftHand      (and Right...)
//       LeftThigh / LeftShin / LeftFoot                    (and Right...)
//
// A pose is the local rotation of every bone and the local position of the hips; the other
// bones keep their bind offsets (bones do not stretch).

#include <array>
#include <string_view>

#include "platform/core/math.h"

namespace platform {

class Node;

enum class HumanBone {
  Hips,
  Spine,
  Chest,
  Neck,
  Head,
  LeftUpperArm,
  LeftForearm,
  LeftHand,
  RightUpperArm,
  RightForearm,
  RightHand,
  LeftThigh,
  LeftShin,
  LeftFoot,
  RightThigh,
  RightShin,
  RightFoot,
};
inline constexpr int kHumanBoneCount = 17;

// The bone's node name ("LeftForearm") and its path below the skeleton's root node
// ("Hips/Spine/Chest/LeftUpperArm/LeftForearm").
std::string_view boneName(HumanBone b);
std::string_view bonePath(HumanBone b);
// The parent bone; Hips has none and returns Hips.
HumanBone boneParent(HumanBone b);

struct Pose {
  Vec3 hipsPosition{};                            // m, in the root node's frame
  std::array<Quat, kHumanBoneCount> rotations{};  // local to each bone's parent node

  Quat& operator[](HumanBone b) { return rotations[size_t(b)]; }
  const Quat& operator[](HumanBone b) const { return rotations[size_t(b)]; }
};

// Moves `into` towards `other` by `weight` (0 keeps `into`, 1 gives `other`): the hips by a
// straight line, every rotation by the shorter arc (normalised linear blend, which is what a
// layer or a blend tree does each frame and far cheaper than a slerp).
void blendPose(Pose& into, const Pose& other, float weight);
// Normalised linear blend of two rotations on the shorter arc, t in [0, 1].
Quat nlerp(Quat a, Quat b, float t);

class Skeleton {
 public:
  // Finds the bones below `root` by their standard paths. Missing bones stay null and are
  // skipped by everything that poses the skeleton.
  static Skeleton bind(Node& root);

  Node* root() const { return root_; }
  Node* bone(HumanBone b) const { return bones_[size_t(b)]; }
  bool complete() const;

  // Writes a pose into the bone nodes.
  void apply(const Pose& pose) const;
  // The pose the bone nodes hold now.
  Pose current() const;

 private:
  Node* root_ = nullptr;
  std::array<Node*, kHumanBoneCount> bones_{};
};

}  // namespace platform
