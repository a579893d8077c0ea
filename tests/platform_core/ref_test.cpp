#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/ref.h"

using namespace platform;

namespace {
struct Probe : Behaviour {
  const char* typeName() const override { return "Probe"; }
};
struct Watcher : Behaviour {
  const char* typeName() const override { return "Watcher"; }
  Ref<Node> node;
  Ref<Probe> probe;
  // What the refs read in this frame's update, after a destruction earlier in the frame.
  bool sawNode = true, sawProbe = true;
  void update() override {
    sawNode = bool(node);
    sawProbe = probe != nullptr;
  }
};
struct Killer : Behaviour {
  const char* typeName() const override { return "Killer"; }
  Ref<Node> victim;
  void fixedUpdate() override {
    if (Node* v = victim) engine().destroy(*v);
  }
};

struct Refs : ::testing::Test {
  Engine engine;
  void SetUp() override {
    engine.scenes().registerScene(0, "zero", [](Scene& s) { s.createRoot("a").addComponent<Probe>(); });
    engine.scenes().registerScene(1, "one", [](Scene& s) { s.createRoot("b").addComponent<Probe>(); });
    engine.scenes().loadSceneNow(0);
  }
};
}  // namespace

// Destroyed mid-frame (in a fixed step), the node and its component read as missing in the
// same frame's update, while the node still waits for the end of the frame.
TEST_F(Refs, ReadMissingFromTheDestructionOn) {
  Node& target = *engine.find("a");
  Node& keeper = engine.scenes().activeScene()->createRoot("keeper");
  auto& w = keeper.addComponent<Watcher>();
  w.node = &target;
  w.probe = target.getComponent<Probe>();
  keeper.addComponent<Killer>().victim = target;
  engine.frame(0.016);
  EXPECT_TRUE(w.sawNode);  // no fixed step in the first frame
  engine.frame(0.05);
  EXPECT_FALSE(w.sawNode);
  EXPECT_FALSE(w.sawProbe);
  EXPECT_EQ(w.node.get(), nullptr);
  EXPECT_EQ(engine.find("a"), nullptr);
}

// A survivor's refs into the scene that a load replaces read as missing, and a slot reused by
// a newer object never makes an old ref reach it.
TEST_F(Refs, SceneLoadAndSlotReuse) {
  Node& keeper = engine.scenes().activeScene()->createRoot("keeper");
  auto& w = keeper.addComponent<Watcher>();
  engine.dontDestroyOnLoad(keeper);
  w.node = engine.find("a");
  w.probe = engine.find("a")->getComponent<Probe>();
  const size_t used = ref_slots::inUse();
  engine.scenes().loadScene(1);
  engine.frame(0.016);
  ASSERT_NE(engine.find("b"), nullptr);
  EXPECT_FALSE(w.node);
  EXPECT_FALSE(w.probe);
  EXPECT_EQ(ref_slots::inUse(), used) << "the new scene took the slots the old one gave back";
  EXPECT_EQ(w.node.get(), nullptr);
  EXPECT_NE(Ref<Node>(engine.find("b")), w.node);
  EXPECT_EQ(Ref<Node>(engine.find("b")).get(), engine.find("b"));
}

// A destroyed component alone: its node stays, the ref to it goes, and so does a ref to it
// by a base class.
TEST_F(Refs, ComponentsAndConversions) {
  Node& a = *engine.find("a");
  Probe& p = *a.getComponent<Probe>();
  Ref<Probe> probe = p;
  Ref<Behaviour> asBase = probe;
  Ref<Node> node = a;
  EXPECT_EQ(asBase.get(), static_cast<Behaviour*>(&p));
  engine.destroy(p);
  EXPECT_FALSE(probe);
  EXPECT_FALSE(asBase);
  EXPECT_TRUE(node);
  engine.frame(0.016);
  EXPECT_EQ(node.get(), &a);
  EXPECT_EQ(a.getComponent<Probe>(), nullptr);
}
