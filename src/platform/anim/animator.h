#pragma once
// The animation controller of a character: float parameters by name, layers 0..3 with
// weights, the pose source that makes each layer's pose, and the goals of the IK pass (hand
// goals with position and rotation weights, a head look-at with a weight).
//
// Each frame the animation system (animation_system.h) asks the pose source for the base
// layer and for every further layer whose weight is above 0, lays the layers over each other
// by weight (each layer overrides the ones below it), writes the result into the skeleton,
// then, for every layer with `ikPass` set, clears the goals, calls onAnimatorIK(layer) on the
// behaviours of the animator's object and solves what they asked for.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/skeleton.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

class Animator;
class AnimationSystem;

enum class AvatarIKGoal { LeftHand, RightHand };

// Makes the poses of an animator's layers in code (the "controller asset" of the character).
class PoseSource {
 public:
  virtual ~PoseSource() = default;
  // Called once per frame before any layer, with the scaled frame time (s).
  virtual void advance(const Animator& animator, float dt) {}
  // Fills the pose of `layer` (0..3); returns false when the layer has no pose of its own
  // (it then leaves the layers below it as they are).
  virtual bool layerPose(const Animator& animator, int layer, Pose& out) = 0;
};

class Animator : public Component {
 public:
  static constexpr int kLayerCount = 4;

  struct Layer {
    float weight = 0;     // 0..1; the base layer is always 1
    bool ikPass = false;  // call onAnimatorIK(layer) and solve the goals after this layer
  };

  Animator();
  ~Animator() override;

  Skeleton skeleton;                   // bound from the object's "root" node at waking
  std::shared_ptr<PoseSource> source;  // nullptr: the skeleton keeps its pose
  // Character shape: nothing is posed or solved while false (the object is not drawn).
  bool evaluatePoses = true;

  // Parameters. Reading a parameter never set gives 0.
  void setFloat(std::string_view name, float value);
  float getFloat(std::string_view name) const;

  // Layers; indices outside 0..3 are ignored (reads give 0). The base layer's weight stays 1.
  void setLayerWeight(int layer, float weight);
  float getLayerWeight(int layer) const;
  Layer& layer(int index) { return layers_[size_t(index)]; }
  const Layer& layer(int index) const { return layers_[size_t(index)]; }

  // Goals of the IK pass, world space. Weights are clamped to 0..1 and cleared before each
  // IK callback, so a goal counts only in the pass that sets it.
  void setIKPosition(AvatarIKGoal goal, Vec3 worldPosition);
  void setIKRotation(AvatarIKGoal goal, Quat worldRotation);
  void setIKPositionWeight(AvatarIKGoal goal, float weight);
  void setIKRotationWeight(AvatarIKGoal goal, float weight);
  float getIKPositionWeight(AvatarIKGoal goal) const { return goals_[size_t(goal)].positionWeight; }
  float getIKRotationWeight(AvatarIKGoal goal) const { return goals_[size_t(goal)].rotationWeight; }
  Vec3 getIKPosition(AvatarIKGoal goal) const { return goals_[size_t(goal)].position; }
  Quat getIKRotation(AvatarIKGoal goal) const { return goals_[size_t(goal)].rotation; }
  void setLookAtPosition(Vec3 worldPosition);
  void setLookAtWeight(float weight);
  Vec3 lookAtPosition() const { return lookAt_; }
  float lookAtWeight() const { return lookAtWeight_; }

  // Runs one frame of this animator (called by the system): the source's clock always, the
  // pose when `buildPoses` and evaluatePoses are set, then the IK passes.
  void animate(float dt, bool buildPoses = true);
  // Poses the skeleton now from the source's state, the parameters and the IK passes, as a
  // drawn frame would. For what the simulation reads from the bones (the ragdoll starts
  // where they are): it is called at that moment with and without drawing, so that a run
  // comes out the same either way.
  void poseNow();

  const char* typeName() const override { return "Animator"; }
  void dump(nlohmann::json& out) const override;
  void onAwake() override;
  void onEffectiveActiveChanged(bool active) override;
  void onRemoved() override;

 private:
  struct Goal {
    Vec3 position{};
    Quat rotation{};
    float positionWeight = 0, rotationWeight = 0;
  };
  void clearGoals();
  void solveGoals();
  // The layers laid over each other and written into the skeleton; then the IK passes,
  // solved when `solve` is set.
  void applyLayers();
  void ikPasses(bool solve);

  std::vector<std::pair<std::string, float>> parameters_;
  std::array<Layer, kLayerCount> layers_{};
  std::array<Goal, 2> goals_{};
  Vec3 lookAt_{};
  float lookAtWeight_ = 0;
  Pose pose_, layerPose_;
  AnimationSystem* system_ = nullptr;
};

}  // namespace platform
