/*
 * Checks the order of the engine's frame phases, the number of fixed steps per frame, and that the
 * tree may change while behaviours are being walked. For the order, a behaviour and a subsystem
 * append to one shared log, which is compared with the full expected list. The log pointer has to
 * be set before the scene loads, since awake already writes to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/engine_internals.h"

using namespace platform;

namespace {
std::vector<std::string>* gLog = nullptr;

struct Recorder : Behaviour {
  std::string id;
  explicit Recorder(std::string i) : id(std::move(i)) {}
  const char* typeName() const override { return "Recorder"; }
  void log(const char* what) { gLog->push_back(id + ":" + what); }
  void awake() override { log("awake"); }
  void start() override { log("start"); }
  void fixedUpdate() override { log("fixed"); }
  void update() override {
    log("update");
    // The flag keeps it to one routine. Its first stretch logs nothing and runs up to NextFrame,
    // so its first entry appears in the second frame.
    if (!routineStarted) {
      routineStarted = true;
      startRoutine(routine());
    }
  }
  void lateUpdate() override { log("late"); }
  void onGUI() override { log("gui"); }
  void onTap() override { log("tap"); }
  void onAnimatorIK(int) override { log("ik"); }
  Routine routine() {
    co_await NextFrame{};
    log("routine");
    co_await WaitForEndOfFrame{};
    log("endOfFrame");
  }
  bool routineStarted = false;
};

// Stands in for physics, input and animation: records where the engine calls it.
struct Phases : Subsystem {
  Engine& engine;
  explicit Phases(Engine& e) : engine(e) {}
  void fixedStep(float) override { gLog->push_back("sim"); }
  void processInput() override {
    gLog->push_back("input");
    if (Node* n = engine.find("a")) EngineInternals::dispatchTap(engine, *n);
  }
  void animate(float) override {
    gLog->push_back("anim");
    if (Node* n = engine.find("a")) EngineInternals::dispatchAnimatorIK(engine, *n, 0);
  }
  void render() override { gLog->push_back("draw"); }
  void endFrame() override { gLog->push_back("end"); }
};
}  // namespace

TEST(FrameLoop, PhasesRunInTheDocumentedOrder) {
  std::vector<std::string> log;
  gLog = &log;
  Engine engine;
  Phases phases(engine);
  engine.addSubsystem(&phases);
  engine.scenes().registerScene(0, "s", [](Scene& s) { s.createRoot("a").addComponent<Recorder>("a"); });
  engine.scenes().loadSceneNow(0);
  EXPECT_EQ(log, (std::vector<std::string>{"a:awake"}));
  log.clear();

  engine.frame(0.02);  // exactly one physics step
  engine.frame(0.02);
  const std::vector<std::string> expected = {
      // first frame: start before anything else
      "a:start", "a:fixed", "sim", "input", "a:tap", "a:update", "anim", "a:ik", "a:late", "draw", "a:gui", "end",
      // second frame: the routine resumes after update, its end-of-frame wait before "end"
      "a:fixed", "sim", "input", "a:tap", "a:update", "a:routine", "anim", "a:ik", "a:late", "draw", "a:gui",
      "a:endOfFrame", "end"};
  EXPECT_EQ(log, expected);
  // The vector is local to the test. Nothing writes to the log while the engine is torn down, so
  // the pointer can be cleared first.
  gLog = nullptr;
}

TEST(FrameLoop, FixedStepsFollowTheScaledClock) {
  struct Count : Behaviour {
    const char* typeName() const override { return "Count"; }
    int steps = 0;
    float seenDelta = 0;
    void fixedUpdate() override {
      ++steps;
      // Read inside the step, where deltaTime() is the fixed step of 0.02 s and not the 1/60 s of
      // the frame.
      seenDelta = time().deltaTime();
    }
  };
  Engine engine;
  engine.scenes().registerScene(0, "s", [](Scene& s) { s.createRoot("a").addComponent<Count>(); });
  engine.scenes().loadSceneNow(0);
  auto* c = engine.find("a")->getComponent<Count>();
  struct Case {
    float scale;
    int frames;
    int steps;
  };
  // 60 frames of 1/60 s: 50 steps at scale 1, 20 at 0.4, none at 0.
  const Case cases[] = {{1.0f, 60, 50}, {0.4f, 60, 20}, {0.0f, 60, 0}};
  for (const Case& k : cases) {
    engine.time().setTimeScale(k.scale);
    int before = c->steps;
    for (int i = 0; i < k.frames; ++i) engine.frame(1.0 / 60.0);
    // The rows share one engine, so steps are counted as a difference. Time left over from one row
    // can complete a step in the next, hence the tolerance of one.
    EXPECT_NEAR(c->steps - before, k.steps, 1) << "scale " << k.scale;
  }
  EXPECT_FLOAT_EQ(c->seenDelta, 0.02f) << "inside a step, the frame time is the step";
  // A stalled frame runs at most a third of a second of steps.
  engine.time().setTimeScale(1);
  int before = c->steps;
  engine.frame(5.0);
  // A third of a second holds 16.7 steps of 0.02 s, so 17 is the ceiling. All 5 s would have been
  // 250 steps.
  EXPECT_LE(c->steps - before, 17);
}

TEST(FrameLoop, DisabledBehavioursGetNoCallsAndChangesDuringWalkAreSafe) {
  struct Spawner : Behaviour {
    const char* typeName() const override { return "Spawner"; }
    int updates = 0;
    void update() override {
      ++updates;
      // Create and destroy while the engine walks the behaviours.
      Node& n = node().scene()->createRoot("spawned");
      n.addComponent<Spawner>();
      // Destruction waits for the end of the frame, so this behaviour and its node are still valid
      // when update() returns.
      engine().destroy(node());
    }
  };
  Engine engine;
  engine.scenes().registerScene(0, "s", [](Scene& s) {
    s.createRoot("a").addComponent<Spawner>();
    s.createRoot("b").addComponent<Spawner>().setEnabled(false);
  });
  engine.scenes().loadSceneNow(0);
  // The node is active and only its component is off, so find() sees it. The pointer stays valid
  // because a spawner is destroyed only by its own update(), which must not run here.
  auto* disabled = engine.find("b")->getComponent<Spawner>();
  for (int i = 0; i < 5; ++i) engine.frame(0.016);
  EXPECT_EQ(disabled->updates, 0);
  // Each frame one spawner runs, spawns one and goes away: the tree stays small.
  EXPECT_LE(engine.scenes().activeScene()->roots().size(), 3u);
}
