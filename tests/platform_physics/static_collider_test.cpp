// Static colliders: they sleep in the simulation and are placed again only when their world
// pose changes, so every way code can move one must still carry the collider along, and a
// body must still land on one.

#include <functional>

#include "platform_physics/physics_fixture.h"

namespace physics_test {

namespace {

// True when a ray straight down from 5 m above (x, z) hits the collider of `target`.
bool hitsFromAbove(const PhysicsWorld& world, const Node& target, float x, float z) {
  RaycastHit hit;
  if (!world.raycast({x, 5, z}, {0, -1, 0}, 10, hit)) return false;
  return hit.collider && &hit.collider->node() == &target;
}

}  // namespace

TEST_F(PhysicsFixture, StaticCollidersFollowEveryWayCodeMovesThem) {
  struct Case {
    const char* how;
    std::function<void(Node& box, Node& holder, Node& other)> move;
    float startX = 0;  // the box's local x under its holder at the origin
  };
  // Each case ends with the box's centre at x = 10 (it starts at x = 0).
  const Case cases[] = {
      {"its own setPosition",
       [](Node& box, Node&, Node&) {
         box.setPosition({10, 0, 0});
       }},
      {"its own setLocalPosition",
       [](Node& box, Node&, Node&) {
         box.setLocalPosition({10, 0, 0});
       }},
      {"translate",
       [](Node& box, Node&, Node&) {
         box.translate({10, 0, 0}, Space::World);
       }},
      {"its parent moved",
       [](Node&, Node& holder, Node&) {
         holder.setLocalPosition({10, 0, 0});
       }},
      {"its parent moved and turned half round",
       [](Node&, Node& holder, Node&) {
         holder.setPosition({15, 0, 0});
         holder.rotate(Vec3::up(), 180, Space::Self);
       },
       5},
      {"moved under another parent, local pose kept",
       [](Node& box, Node&, Node& other) { box.setParent(&other, false); }},
  };
  for (const Case& c : cases) {
    SetUp();
    // "other" stands at x = 10 (made first: its pose is older than the box's); holder at the
    // origin carries the box.
    Node& other = root("other", {10, 0, 0});
    Node& holder = root("holder");
    Node& box = holder.addChild("box");
    box.addComponent<BoxCollider>().size = {1, 1, 1};
    box.setLocalPosition({c.startX, 0, 0});
    simulate(0.04f);
    const float startX = box.position().x;
    ASSERT_TRUE(hitsFromAbove(*world, box, startX, 0)) << c.how;
    c.move(box, holder, other);
    simulate(0.04f);
    EXPECT_NEAR(box.position().x, 10, 1e-3f) << c.how;
    EXPECT_TRUE(hitsFromAbove(*world, box, 10, 0)) << c.how << ": not at its new place";
    EXPECT_FALSE(hitsFromAbove(*world, box, startX, 0)) << c.how << ": still at its old place";
    TearDown();
  }
  SetUp();  // for the fixture's own TearDown
}

TEST_F(PhysicsFixture, ABodyComesToRestOnASleepingStaticCollider) {
  staticBox("floor", {0, 0, 0}, {10, 1, 10});
  RigidBody& crate = dynamicBox("crate", {0, 3, 0}, {1, 1, 1}, 5);
  simulate(3);
  // Floor top at 0.5 m, crate half height 0.5 m.
  EXPECT_NEAR(crate.node().position().y, 1.0f, 0.05f);
  EXPECT_LT(crate.velocity().length(), 0.05f);
}

}  // namespace physics_test
