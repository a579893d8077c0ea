/*
 * Checks that waiting routines follow the scaled clock, end with their object, and can be stopped
 * by their own code. The shared behaviour starts one routine when it starts, waits in game time,
 * then notes how often and at what real time it resumed. Tests advance the engine in frames of 10
 * ms. A routine exists only after the first frame, because start() runs there and not at scene
 * load.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"

using namespace platform;

namespace {
struct Waiter : Behaviour {
  const char* typeName() const override { return "Waiter"; }
  float wait = 1.0f;
  int resumed = 0;
  float resumedAt = -1;
  void start() override { startRoutine(run()); }
  Routine run() {
    co_await WaitForSeconds{wait};
    ++resumed;
    resumedAt = engine().time().unscaledTime();
  }
};

struct RoutineClock : ::testing::Test {
  Engine engine;
  Waiter* w = nullptr;
  void SetUp() override {
    engine.scenes().registerScene(0, "s", [](Scene& s) { s.createRoot("w").addComponent<Waiter>(); });
    engine.scenes().loadSceneNow(0);
    w = engine.find("w")->getComponent<Waiter>();
  }
  void run(double seconds) {
    // The cast cuts off decimals, so 0.5 is added to round to the nearest count: run(2.4) is 240
    // frames even if the product falls just short.
    for (int i = 0; i < int(seconds * 100 + 0.5); ++i) engine.frame(0.01);
  }
};
}  // namespace

TEST_F(RoutineClock, TimeScaleHoldsAndSlowsRoutines) {
  struct Case {
    float scale;
    double realSeconds;
    int resumed;
  };
  // One game second takes 1 s at scale 1, 2.5 s at 0.4, never at 0.
  engine.time().setTimeScale(0);
  run(3);
  EXPECT_EQ(w->resumed, 0) << "held by time scale 0";
  engine.time().setTimeScale(0.4f);
  run(2.4);
  EXPECT_EQ(w->resumed, 0);
  // The 2.4 s before gave 2.4 * 0.4 = 0.96 s of game time, just short of the 1 s wait. This brings
  // it to 1.04 s.
  run(0.2);
  EXPECT_EQ(w->resumed, 1);
  // The 3 s spent at scale 0 count in real time but not towards the wait, so they are taken off
  // first.
  EXPECT_NEAR(w->resumedAt - 3.0f, 2.5f, 0.02f);
}

TEST_F(RoutineClock, RoutinesEndWithTheirObjectAndWhenDeactivated) {
  engine.frame(0.01);
  EXPECT_EQ(engine.routineCount(), 1u);
  engine.find("w")->setActive(false);
  // No frame runs in between: deactivating the node ends its routines at once, while destroying a
  // node, further down, takes until the end of the frame.
  EXPECT_EQ(engine.routineCount(), 0u);
  engine.find("w") == nullptr ? void() : void();
  run(2);
  EXPECT_EQ(w->resumed, 0);

  // A routine that outlives its object would resume on a dead behaviour: it must not.
  Node& n = engine.scenes().activeScene()->createRoot("x");
  auto& x = n.addComponent<Waiter>();
  engine.frame(0.01);
  EXPECT_EQ(engine.routineCount(), 1u);
  (void)x;
  engine.destroy(n);
  engine.frame(0.01);
  EXPECT_EQ(engine.routineCount(), 0u);
  run(2);  // would crash under the sanitizers if a freed routine resumed
}

TEST(Routines, NextFrameAndStopFromInside) {
  struct Looper : Behaviour {
    const char* typeName() const override { return "Looper"; }
    int ticks = 0;
    void start() override { startRoutine(loop()); }
    Routine loop() {
      for (;;) {
        ++ticks;
        if (ticks == 3) stopAllRoutines();  // stops itself at its next wait
        co_await NextFrame{};
      }
    }
  };
  Engine engine;
  engine.scenes().registerScene(0, "s", [](Scene& s) { s.createRoot("l").addComponent<Looper>(); });
  engine.scenes().loadSceneNow(0);
  auto* l = engine.find("l")->getComponent<Looper>();
  // Ten frames would give ten ticks if the loop went on after the stop.
  for (int i = 0; i < 10; ++i) engine.frame(0.016);
  EXPECT_EQ(l->ticks, 3);
  EXPECT_EQ(engine.routineCount(), 0u);
}
