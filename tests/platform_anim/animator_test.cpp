// The animator's frame: layers laid over each other by weight, the IK pass per IK layer with
// goals cleared between passes, and a run that draws nothing building no poses.

#include <gtest/gtest.h>

#include <vector>

#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"

namespace {

using platform::AvatarIKGoal;
using platform::HumanBone;
using platform::Node;
using platform::Pose;
using platform::Quat;
using platform::Vec3;

// Layer 0: every bone at rest; layer 3: hips up 1 m and the spine bent 90 degrees forward.
class TwoPoses : public platform::PoseSource {
 public:
  std::vector<int> asked;
  bool layerPose(const platform::Animator&, int layer, Pose& out) override {
    asked.push_back(layer);
    out = Pose{};
    if (layer == 3) {
      out.hipsPosition = {0, 1, 0};
      out[HumanBone::Spine] = Quat::angleAxis(90, Vec3::right());
      return true;
    }
    return layer == 0;
  }
};

// Records the IK callbacks and what the goals held when each began; sets the right hand's
// goal in every pass.
class IkRecorder : public platform::Behaviour {
 public:
  std::vector<int> layers;
  std::vector<float> weightAtStart;
  void onAnimatorIK(int layer) override {
    auto* a = node().getComponent<platform::Animator>();
    layers.push_back(layer);
    weightAtStart.push_back(a->getIKPositionWeight(AvatarIKGoal::RightHand));
    a->setIKPositionWeight(AvatarIKGoal::RightHand, 1);
    a->setIKPosition(AvatarIKGoal::RightHand, node().position() + Vec3{0.4f, 1.3f, 0.3f});
  }
  const char* typeName() const override { return "IkRecorder"; }
};

struct World {
  platform::Engine engine;
  platform::AnimationSystem animation;
  platform::Animator* animator = nullptr;
  IkRecorder* recorder = nullptr;
  std::shared_ptr<TwoPoses> poses = std::make_shared<TwoPoses>();

  explicit World(bool drawPoses) : animation(drawPoses) {
    engine.services().animation = &animation;
    engine.addSubsystem(&animation);
    engine.scenes().registerScene(0, "one", [this](platform::Scene& s) {
      Node& who = s.createRoot("who");
      Node& root = who.addChild("root");
      // Every bone 0.2 m above its parent.
      for (int b = 0; b < platform::kHumanBoneCount; ++b) {
        const HumanBone bone = HumanBone(b);
        const std::string_view path = platform::bonePath(bone);
        const size_t slash = path.rfind('/');
        Node* parent = slash == std::string_view::npos ? &root : root.find(path.substr(0, slash));
        parent->addChild(std::string(platform::boneName(bone))).setLocalPosition({0, 0.2f, 0});
      }
      animator = &who.addComponent<platform::Animator>();
      animator->source = poses;
      animator->layer(0).ikPass = true;
      animator->layer(2).ikPass = true;
      recorder = &who.addComponent<IkRecorder>();
    });
    engine.scenes().loadSceneNow(0);
  }
  ~World() { engine.shutdown(); }
};

TEST(Animator, LayersBlendByWeightAndWeightlessLayersAreNotAsked) {
  World w(true);
  ASSERT_TRUE(w.animator->skeleton.complete());
  w.animator->setLayerWeight(3, 0.5f);
  w.engine.frame(1.0 / 60);
  EXPECT_EQ(w.poses->asked, (std::vector<int>{0, 3}));
  Node* spine = w.animator->skeleton.bone(HumanBone::Spine);
  EXPECT_NEAR(platform::angle(spine->localRotation(), Quat{}), 45, 0.5f);
  EXPECT_NEAR(w.animator->skeleton.bone(HumanBone::Hips)->localPosition().y, 0.5f, 1e-5f);
  // The base layer's weight stays 1; other indices are ignored.
  w.animator->setLayerWeight(0, 0.2f);
  w.animator->setLayerWeight(7, 1);
  EXPECT_EQ(w.animator->getLayerWeight(0), 1);
  EXPECT_EQ(w.animator->getLayerWeight(7), 0);
  EXPECT_EQ(w.animator->getFloat("never set"), 0);
}

TEST(Animator, EachIkLayerGetsItsPassWithTheGoalsClearedAndTheHandIsSolved) {
  World w(true);
  w.engine.frame(1.0 / 60);
  EXPECT_EQ(w.recorder->layers, (std::vector<int>{0, 2}));
  EXPECT_EQ(w.recorder->weightAtStart, (std::vector<float>{0, 0}));
  // The arm (two 0.2 m bones) cannot reach the goal: the solver points it at the goal.
  Node* hand = w.animator->skeleton.bone(HumanBone::RightHand);
  Node* shoulder = w.animator->skeleton.bone(HumanBone::RightUpperArm);
  const Vec3 goal = w.animator->getIKPosition(AvatarIKGoal::RightHand);
  const Vec3 reach = hand->position() - shoulder->position();
  EXPECT_GT(dot(reach.normalized(), (goal - shoulder->position()).normalized()), 0.999f);
}

TEST(Animator, ARunThatDrawsNothingBuildsNoPosesButStillRunsTheIkPass) {
  World w(false);
  w.animator->setLayerWeight(3, 1);
  w.engine.frame(1.0 / 60);
  EXPECT_TRUE(w.poses->asked.empty());
  EXPECT_EQ(w.recorder->layers, (std::vector<int>{0, 2}));
  EXPECT_EQ(w.animator->skeleton.bone(HumanBone::Hips)->localPosition().y, 0.2f);
}

}  // namespace
