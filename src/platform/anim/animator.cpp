/*
 * Turns named parameters, layer weights and a pose source into bone rotations, then lets
 * behaviours correct the arms and head. Activation registers the animator with the animation
 * system, which calls animate each frame; poseNow runs the same layering and IK between frames
 * without advancing the source. Layers are blended in pose_ and written to the skeleton before any
 * IK pass, because the solvers start from the bones as posed.
 */
#include "platform/anim/animator.h"

#include <nlohmann/json.hpp>

#include "platform/anim/animation_system.h"
#include "platform/anim/ik.h"
#include "platform/core/engine_internals.h"
#include "platform/core/node.h"

namespace platform {

Animator::Animator() { layers_[0].weight = 1; }

// The system keeps a raw pointer, so it must be dropped before this object goes.
Animator::~Animator() {
  if (system_) system_->remove(*this);
}

void Animator::setFloat(std::string_view name, float value) {
  for (auto& [n, v] : parameters_)
    if (n == name) {
      v = value;
      return;
    }
  parameters_.emplace_back(std::string(name), value);
}

float Animator::getFloat(std::string_view name) const {
  for (auto& [n, v] : parameters_)
    if (n == name) return v;
  return 0;
}

void Animator::setLayerWeight(int layer, float weight) {
  // Index 0 is refused along with the out-of-range ones, which keeps the base weight at 1.
  if (layer <= 0 || layer >= kLayerCount) return;
  layers_[size_t(layer)].weight = mathf::clamp01(weight);
}

float Animator::getLayerWeight(int layer) const {
  if (layer < 0 || layer >= kLayerCount) return 0;
  return layers_[size_t(layer)].weight;
}

void Animator::setIKPosition(AvatarIKGoal goal, Vec3 p) { goals_[size_t(goal)].position = p; }
void Animator::setIKRotation(AvatarIKGoal goal, Quat q) { goals_[size_t(goal)].rotation = q; }
void Animator::setIKPositionWeight(AvatarIKGoal goal, float w) {
  goals_[size_t(goal)].positionWeight = mathf::clamp01(w);
}
void Animator::setIKRotationWeight(AvatarIKGoal goal, float w) {
  goals_[size_t(goal)].rotationWeight = mathf::clamp01(w);
}
void Animator::setLookAtPosition(Vec3 p) { lookAt_ = p; }
void Animator::setLookAtWeight(float w) { lookAtWeight_ = mathf::clamp01(w); }

void Animator::clearGoals() {
  // Zero weights are enough to disable a goal; old positions and rotations stay readable.
  for (Goal& g : goals_) g.positionWeight = g.rotationWeight = 0;
  lookAtWeight_ = 0;
}

void Animator::animate(float dt, bool buildPoses) {
  const bool posable = evaluatePoses && source && skeleton.complete();
  // The clock (the cranks' angle) runs in every run: a pose built later, when the
  // simulation asks for one, is the one a drawn run has.
  if (posable) source->advance(*this, dt);
  const bool poses = buildPoses && posable;
  if (poses) applyLayers();
  // Runs even without poses, so behaviours get their callbacks in undrawn runs too.
  ikPasses(poses);
}

void Animator::poseNow() {
  if (!evaluatePoses || !source || !skeleton.complete()) return;
  applyLayers();
  ikPasses(true);
}

void Animator::applyLayers() {
  // Without a base pose, the further layers blend over what the bones hold now.
  if (!source->layerPose(*this, 0, pose_)) pose_ = skeleton.current();
  // Ascending order matters: with layers 1 and 2 both at 0.5, the hips position ends as 0.25 base,
  // 0.25 layer 1 and 0.5 layer 2.
  for (int l = 1; l < kLayerCount; ++l)
    if (layers_[size_t(l)].weight > 0 && source->layerPose(*this, l, layerPose_))
      blendPose(pose_, layerPose_, layers_[size_t(l)].weight);
  skeleton.apply(pose_);
}

void Animator::ikPasses(bool solve) {
  for (int l = 0; l < kLayerCount; ++l) {
    if (!layers_[size_t(l)].ikPass) continue;
    clearGoals();
    EngineInternals::dispatchAnimatorIK(node().engine(), node(), l);
    // Solved before the next layer's callback, which therefore sees the bones this pass moved.
    if (solve) solveGoals();
  }
}

void Animator::solveGoals() {
  struct Limb {
    HumanBone upper, lower, end;
  };
  // Same order as AvatarIKGoal, since one index picks both limb and goal.
  static constexpr Limb kArms[2] = {{HumanBone::LeftUpperArm, HumanBone::LeftForearm, HumanBone::LeftHand},
                                    {HumanBone::RightUpperArm, HumanBone::RightForearm, HumanBone::RightHand}};
  for (size_t i = 0; i < 2; ++i) {
    const Goal& g = goals_[i];
    if (g.positionWeight <= 0 && g.rotationWeight <= 0) continue;
    // Bones are dereferenced unchecked: both callers solve only after skeleton.complete() held.
    // Hint weight 0 leaves the elbow in its posed plane.
    solveTwoBone(*skeleton.bone(kArms[i].upper), *skeleton.bone(kArms[i].lower), *skeleton.bone(kArms[i].end),
                 g.position, g.rotation, g.positionWeight, g.rotationWeight, {}, 0);
  }
  if (lookAtWeight_ > 0)
    lookAt(skeleton.bone(HumanBone::Neck), *skeleton.bone(HumanBone::Head), lookAt_, lookAtWeight_);
}

void Animator::dump(nlohmann::json& out) const {
  auto& p = out["parameters"] = nlohmann::json::object();
  for (auto& [n, v] : parameters_) p[n] = v;
  auto& w = out["layerWeights"] = nlohmann::json::array();
  for (const Layer& l : layers_) w.push_back(l.weight);
  out["lookAtWeight"] = lookAtWeight_;
}

void Animator::onAwake() {
  // A skeleton bound before waking is kept.
  if (!skeleton.root())
    if (Node* root = node().find("root")) skeleton = Skeleton::bind(*root);
}

void Animator::onEffectiveActiveChanged(bool active) {
  AnimationSystem* s = node().engine().services().animation;
  if (active && s) {
    s->add(*this);
    system_ = s;
  } else if (system_) {
    system_->remove(*this);
    system_ = nullptr;
  }
}

void Animator::onRemoved() {
  if (system_) system_->remove(*this);
  // Cleared so the destructor does not remove it again.
  system_ = nullptr;
}

}  // namespace platform
