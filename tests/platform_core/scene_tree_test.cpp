/*
 * Checks lookups, activation, transforms, template copies and deferred destruction on a small
 * tree. The fixture builds "root" with the children Hips and Hidden, Spine under Hips, and a
 * second root. Several tests rely on that order through child(0) and child(1), so new children
 * belong at the end. Probe counts lifecycle calls, so a test can tell a call that was made twice
 * from one made once.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"

using namespace platform;

namespace {
struct Probe : Behaviour {
  const char* typeName() const override { return "Probe"; }
  int awakes = 0, enables = 0, disables = 0, destroys = 0;
  void awake() override { ++awakes; }
  void onEnable() override { ++enables; }
  void onDisable() override { ++disables; }
  void onDestroy() override { ++destroys; }
};

struct SceneTree : ::testing::Test {
  Engine engine;
  Scene* scene = nullptr;
  void SetUp() override {
    engine.scenes().registerScene(0, "a", [](Scene& s) {
      Node& root = s.createRoot("root");
      root.tag = "Player";
      Node& hips = root.addChild("Hips");
      hips.addChild("Spine").tag = "iki";
      root.addChild("Hidden").setActive(false);
      s.createRoot("gameScenario");
    });
    engine.scenes().loadSceneNow(0);
    scene = engine.scenes().activeScene();
  }
};
}  // namespace

TEST_F(SceneTree, LookupsByPathNameAndTag) {
  Node* root = engine.find("root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->find("Hips/Spine"), engine.find("Spine"));
  EXPECT_EQ(engine.find("root/Hips/Spine"), root->find("Hips/Spine"));
  // A leading slash is accepted and starts at the roots. Hips was added first, so it is child 0.
  EXPECT_EQ(engine.find("/root/Hips"), root->child(0));
  EXPECT_EQ(root->find("Hips/Nope"), nullptr);
  EXPECT_EQ(engine.findWithTag("iki")->name, "Spine");
  EXPECT_EQ(engine.findWithTag("Player"), root);
  EXPECT_NE(engine.find("gameScenario"), nullptr);
  // Inactive objects are not found by name, but are by a child lookup.
  EXPECT_EQ(engine.find("Hidden"), nullptr);
  EXPECT_NE(root->find("Hidden"), nullptr);
  EXPECT_EQ(root->child(1)->name, "Hidden");
  // An index past the last child gives null, so callers can probe without asking for the count.
  EXPECT_EQ(root->child(7), nullptr);
}

TEST_F(SceneTree, ActivationInHierarchyAndLifecycle) {
  Node* root = engine.find("root");
  Node* hidden = root->find("Hidden");
  Node& leaf = hidden->addChild("Leaf");
  auto& probe = leaf.addComponent<Probe>();
  EXPECT_EQ(probe.awakes, 0) << "an object under an inactive parent does not wake";
  EXPECT_FALSE(leaf.activeInHierarchy());
  // activeSelf() is the node's own switch and stays true. activeInHierarchy() also needs every
  // parent to be on.
  EXPECT_TRUE(leaf.activeSelf());

  hidden->setActive(true);
  EXPECT_TRUE(leaf.activeInHierarchy());
  EXPECT_EQ(probe.awakes, 1);
  EXPECT_EQ(probe.enables, 1);

  root->setActive(false);
  EXPECT_FALSE(leaf.activeInHierarchy());
  EXPECT_EQ(probe.disables, 1);
  root->setActive(true);
  EXPECT_EQ(probe.awakes, 1) << "waking happens once";
  // The first enable came with waking and the second with the root's return. Awake is not
  // repeated, so one-time setup belongs there and anything undone in onDisable belongs in
  // onEnable.
  EXPECT_EQ(probe.enables, 2);

  probe.setEnabled(false);
  EXPECT_EQ(probe.disables, 2);
  EXPECT_FALSE(probe.isActiveAndEnabled());
}

TEST_F(SceneTree, WorldTransformsFollowParents) {
  Node* root = engine.find("root");
  Node* hips = root->child(0);
  root->setPosition({1, 2, 3});
  root->setEulerAngles({0, 90, 0});
  hips->setLocalPosition({0, 0, 1});
  // Yaw 90 turns local forward into world right.
  Vec3 p = hips->position();
  // The parent at (1, 2, 3) plus the turned offset (1, 0, 0) gives (2, 2, 3).
  EXPECT_NEAR(p.x, 2, 1e-5f);
  EXPECT_NEAR(p.y, 2, 1e-5f);
  EXPECT_NEAR(p.z, 3, 1e-5f);
  // With true the world pose is kept, so position and yaw read the same as under the old parent
  // although the local values have to change.
  hips->setParent(nullptr, true);
  EXPECT_NEAR(hips->position().x, 2, 1e-5f);
  EXPECT_NEAR(hips->eulerAngles().y, 90, 1e-3f);
  EXPECT_EQ(hips->parent(), nullptr);
  // Reparenting under its own descendant is refused.
  root->setParent(root->child(0));
  // Hips has already left, so the child used here is Hidden. Accepting it would close the tree
  // into a ring.
  EXPECT_EQ(root->parent(), nullptr);
}

TEST_F(SceneTree, TemplateCopiesAreNamedCloneAndWake) {
  Template t{"adam3-", [](Node& n) {
               n.addChild("root").addChild("Hips");
               n.addComponent<Probe>();
             }};
  Node& copy = engine.instantiate(t, {0, 5, 0}, Quat{});
  EXPECT_EQ(copy.name, "adam3-(Clone)");
  EXPECT_EQ(engine.find("adam3-(Clone)"), &copy);
  EXPECT_NE(copy.find("root/Hips"), nullptr);
  // No frame has run since instantiate(), so the copy wakes inside that call, with its children
  // and components already built.
  EXPECT_EQ(copy.getComponent<Probe>()->awakes, 1);
  EXPECT_EQ(copy.position().y, 5);
}

TEST_F(SceneTree, DestructionIsDeferredToTheEndOfTheFrame) {
  Node* root = engine.find("root");
  auto& probe = root->child(0)->addComponent<Probe>();
  // The count lives outside the tree because the probe is freed with its node. After the frame its
  // own counters can no longer be read.
  int destroyed = 0;
  struct Counter : Behaviour {
    int* n;
    explicit Counter(int* c) : n(c) {}
    const char* typeName() const override { return "Counter"; }
    void onDestroy() override { ++*n; }
  };
  root->child(0)->child(0)->addComponent<Counter>(&destroyed);
  engine.destroy(*root);
  // Still there during the frame, no longer found.
  EXPECT_EQ(probe.destroys, 0);
  EXPECT_EQ(engine.find("root"), nullptr);
  // The doomed root still counts next to "gameScenario" until the frame ends, although find()
  // already passes over it.
  EXPECT_EQ(scene->roots().size(), 2u);
  engine.frame(0.016);
  EXPECT_EQ(scene->roots().size(), 1u);
  // The counter sits two levels below the destroyed root, so onDestroy reaches the whole subtree,
  // once for each component.
  EXPECT_EQ(destroyed, 1);
}
