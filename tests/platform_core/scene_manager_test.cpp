/*
 * Checks immediate, end-of-frame and background scene loading. The fixture registers scenes 0 to
 * 22, each with one root whose component adds to a shared counter when destroyed, so the counter
 * tells how many objects a load removed. Scene 0 is active when a test begins.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"

using namespace platform;

namespace {
struct Mark : Behaviour {
  const char* typeName() const override { return "Mark"; }
  int* destroyed;
  explicit Mark(int* d) : destroyed(d) {}
  void onDestroy() override { ++*destroyed; }
};

struct SceneLoading : ::testing::Test {
  Engine engine;
  int destroyed = 0;
  void SetUp() override {
    // The upper bound is inclusive: index 22 exists, and 40 is refused further down because
    // nothing is registered there.
    for (int i = 0; i <= 22; ++i)
      engine.scenes().registerScene(i, "scene" + std::to_string(i), [this, i](Scene& s) {
        s.createRoot("content" + std::to_string(i)).addComponent<Mark>(&destroyed);
      });
    engine.scenes().loadSceneNow(0);
  }
};
}  // namespace

TEST_F(SceneLoading, SingleModeLoadReplacesAllButSurvivors) {
  Node& keeper = engine.scenes().activeScene()->createRoot("Reklam");
  keeper.addComponent<Mark>(&destroyed);
  engine.dontDestroyOnLoad(keeper);
  EXPECT_TRUE(engine.scenes().loadScene(5));
  EXPECT_EQ(engine.scenes().activeSceneIndex(), 0) << "loading happens at the end of the frame";
  engine.frame(0.016);
  EXPECT_EQ(engine.scenes().activeSceneIndex(), 5);
  // Only the mark in scene 0's content counts. The keeper carries one too, so a count of 2 would
  // mean that it was lost in the load.
  EXPECT_EQ(destroyed, 1);
  EXPECT_NE(engine.find("content5"), nullptr);
  EXPECT_EQ(engine.find("content0"), nullptr);
  EXPECT_EQ(engine.find("Reklam"), &keeper);
  EXPECT_FALSE(engine.scenes().loadScene(40));
  // A scene can be named by its registered name or by its index written as text. Anything else
  // resolves to nothing.
  EXPECT_EQ(engine.scenes().resolve("scene22"), 22);
  EXPECT_EQ(engine.scenes().resolve("22"), 22);
  EXPECT_FALSE(engine.scenes().resolve("nowhere"));
}

TEST_F(SceneLoading, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
  auto op = engine.scenes().loadSceneAsync(3);
  ASSERT_TRUE(op);
  op->allowSceneActivation = false;
  EXPECT_FLOAT_EQ(op->progress(), 0.0f);
  // Ten frames are more than the load needs to reach 0.9, where it stays until activation is
  // allowed.
  for (int i = 0; i < 10; ++i) engine.frame(0.016);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(engine.scenes().activeSceneIndex(), 0) << "held: the old scene still runs";
  EXPECT_EQ(engine.find("content3"), nullptr) << "the staged scene's objects are not live";
  EXPECT_EQ(destroyed, 0);
  op->allowSceneActivation = true;
  // Activation takes one frame. The old scene is torn down in that frame and not before, so
  // destroyed goes from 0 to 1 here.
  engine.frame(0.016);
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(engine.scenes().activeSceneIndex(), 3);
  EXPECT_NE(engine.find("content3"), nullptr);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(SceneLoading, TimeScaleSurvivesSceneLoads) {
  engine.time().setTimeScale(0.4f);
  engine.scenes().loadScene(1);
  engine.frame(0.016);
  EXPECT_FLOAT_EQ(engine.time().timeScale(), 0.4f);
}
