/*
 * Maps the humanoid bones to scene nodes and carries poses between the two. One constant table,
 * indexed by the bone enum, supplies names, paths and parents. Binding looks up each path once and
 * keeps the node pointers, which are then walked in the same order as a pose's rotations. Blending
 * works on pose values alone and touches no node, so a blended pose shows only once it is applied.
 */
#include "platform/anim/skeleton.h"

#include <cmath>

#include "platform/core/node.h"

namespace platform {

namespace {

struct BoneInfo {
  std::string_view name;
  std::string_view path;
  HumanBone parent;
};

// Rows must stand in the order of HumanBone, because the enum value is the index: Head is 4 and
// picks the fifth row.
constexpr std::array<BoneInfo, kHumanBoneCount> kBones{{
    {"Hips", "Hips", HumanBone::Hips},
    {"Spine", "Hips/Spine", HumanBone::Hips},
    {"Chest", "Hips/Spine/Chest", HumanBone::Spine},
    {"Neck", "Hips/Spine/Chest/Neck", HumanBone::Chest},
    {"Head", "Hips/Spine/Chest/Neck/Head", HumanBone::Neck},
    {"LeftUpperArm", "Hips/Spine/Chest/LeftUpperArm", HumanBone::Chest},
    {"LeftForearm", "Hips/Spine/Chest/LeftUpperArm/LeftForearm", HumanBone::LeftUpperArm},
    {"LeftHand", "Hips/Spine/Chest/LeftUpperArm/LeftForearm/LeftHand", HumanBone::LeftForearm},
    {"RightUpperArm", "Hips/Spine/Chest/RightUpperArm", HumanBone::Chest},
    {"RightForearm", "Hips/Spine/Chest/RightUpperArm/RightForearm", HumanBone::RightUpperArm},
    {"RightHand", "Hips/Spine/Chest/RightUpperArm/RightForearm/RightHand", HumanBone::RightForearm},
    {"LeftThigh", "Hips/LeftThigh", HumanBone::Hips},
    {"LeftShin", "Hips/LeftThigh/LeftShin", HumanBone::LeftThigh},
    {"LeftFoot", "Hips/LeftThigh/LeftShin/LeftFoot", HumanBone::LeftShin},
    {"RightThigh", "Hips/RightThigh", HumanBone::Hips},
    {"RightShin", "Hips/RightThigh/RightShin", HumanBone::RightThigh},
    {"RightFoot", "Hips/RightThigh/RightShin/RightFoot", HumanBone::RightShin},
}};

}  // namespace

std::string_view boneName(HumanBone b) { return kBones[size_t(b)].name; }
std::string_view bonePath(HumanBone b) { return kBones[size_t(b)].path; }
HumanBone boneParent(HumanBone b) { return kBones[size_t(b)].parent; }

Quat nlerp(Quat a, Quat b, float t) {
  t = mathf::clamp01(t);
  // q and -q are the same rotation, so a negative dot product means b is written on the far side;
  // flipping its sign gives the shorter arc.
  if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
  // The straight-line blend cuts inside the unit sphere: halfway between rotations 90 degrees
  // apart its length is about 0.92, so it must be scaled back to 1.
  return q.normalized();
}

void blendPose(Pose& into, const Pose& other, float weight) {
  if (weight <= 0) return;
  // Full weight copies the pose, so the result is exact, without rounding or a flipped quaternion
  // sign.
  if (weight >= 1) {
    into = other;
    return;
  }
  into.hipsPosition = mathf::lerp(into.hipsPosition, other.hipsPosition, weight);
  for (size_t i = 0; i < into.rotations.size(); ++i)
    into.rotations[i] = nlerp(into.rotations[i], other.rotations[i], weight);
}

Skeleton Skeleton::bind(Node& root) {
  Skeleton s;
  s.root_ = &root;
  // These are plain pointers without ownership; bind again if the nodes are destroyed or replaced.
  for (int i = 0; i < kHumanBoneCount; ++i) s.bones_[size_t(i)] = root.find(kBones[size_t(i)].path);
  return s;
}

bool Skeleton::complete() const {
  if (!root_) return false;
  for (Node* b : bones_)
    if (!b) return false;
  return true;
}

void Skeleton::apply(const Pose& pose) const {
  if (Node* hips = bones_[0]) hips->setLocalPosition(pose.hipsPosition);
  for (size_t i = 0; i < bones_.size(); ++i)
    if (bones_[i]) bones_[i]->setLocalRotation(pose.rotations[i]);
}

// A missing bone leaves its entry at the value a new Pose starts with.
Pose Skeleton::current() const {
  Pose p;
  if (Node* hips = bones_[0]) p.hipsPosition = hips->localPosition();
  for (size_t i = 0; i < bones_.size(); ++i)
    if (bones_[i]) p.rotations[i] = bones_[i]->localRotation();
  return p;
}

}  // namespace platform
