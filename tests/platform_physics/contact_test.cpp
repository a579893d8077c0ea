/*
 * Checks what the world reports about touching and crossing shapes: trigger entries, collision
 * entries, ray queries and ignored layer pairs. In the event tests a Recorder placed on a node
 * collects what the engine dispatches to it during simulate, and the test then compares the number
 * of events and their contents, often from both sides of the pair. The ray tests run no steps.
 * They place colliders and ask the world directly, and the single-ray cases sync the transforms
 * first. Layers serve twice, as bits in a ray's mask and as pairs that may be told to pass through
 * each other.
 */
#include <algorithm>
#include <cmath>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// The gate reaches from z -0.5 to 0.5, so a ball of radius 0.3 starting at z -3 with 2 m/s touches
// it after 1.1 s and leaves it after 1.9 s. The first count is thus taken with the balls at z 0,
// inside, and the second when they are long gone.
TEST_F(PhysicsFixture, TriggerEntryFiresOncePerEnteringCollider) {
  Node& t = staticBox("gate", {0, 0, 0}, {4, 4, 1});
  t.getComponent<BoxCollider>()->isTrigger = true;
  Recorder& gate = t.addComponent<Recorder>();
  // Two bodies pass through the gate (one with its collider on a child node), one passes beside it.
  std::vector<RigidBody*> bodies;
  std::vector<Recorder*> recs;
  for (float x : {-1.0f, 1.0f, 6.0f}) {
    Node& n = root("ball", {x, 0, -3});
    // Only the ball at x = 1 gets its collider on a child. Its body and Recorder stay on the
    // parent, so the event has to find its way from the child's collider to the body's node.
    Node& shapeNode = x > 0 && x < 2 ? n.addChild("shape") : n;
    shapeNode.addComponent<SphereCollider>().radius = 0.3f;
    RigidBody& rb = n.addComponent<RigidBody>();
    rb.useGravity = false;
    rb.drag = 0;
    rb.setVelocity({0, 0, 2});
    bodies.push_back(&rb);
    recs.push_back(&n.addComponent<Recorder>());
  }
  simulate(1.5f);  // the balls sit inside the gate for several steps
  ASSERT_EQ(gate.triggers.size(), 2u);
  // The gate receives the collider that entered; attachedRigidbody leads from it to the body, also
  // when the collider sits on a child node.
  EXPECT_EQ(gate.triggers[0]->attachedRigidbody(), bodies[0]);
  EXPECT_EQ(gate.triggers[1]->attachedRigidbody(), bodies[1]);
  simulate(2);  // they leave; nothing more fires
  EXPECT_EQ(gate.triggers.size(), 2u);
  // The other side hears of it too, with the trigger as the other collider.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(recs[size_t(i)]->triggers.size(), 1u) << i;
    EXPECT_EQ(recs[size_t(i)]->triggers[0], t.getComponent<BoxCollider>());
  }
  EXPECT_TRUE(recs[2]->triggers.empty());
  // Triggers do not collide: the balls kept their speed.
  EXPECT_NEAR(bodies[0]->velocity().z, 2, 1e-4f);
}

// The box enters at z -1.25 after about 0.58 s, leaves at 1.25 after about 1.42 s and is near z 3
// when it is turned round. The way back is a second entry, so leaving must have cleared the record
// of the first.
TEST_F(PhysicsFixture, TriggerFiresAgainAfterLeavingAndReentering) {
  Node& t = staticBox("zone", {0, 0, 0}, {2, 2, 2});
  t.getComponent<BoxCollider>()->isTrigger = true;
  Recorder& zone = t.addComponent<Recorder>();
  RigidBody& rb = dynamicBox("b", {0, 0, -3}, {0.5f, 0.5f, 0.5f}, 1);
  rb.useGravity = false;
  rb.setVelocity({0, 0, 3});
  simulate(2);
  rb.setVelocity({0, 0, -3});
  simulate(2);
  EXPECT_EQ(zone.triggers.size(), 2u);
}

struct DropCase {
  float height;  // m above the ground of the ball's bottom
};

class CollisionEntry : public PhysicsFixture, public ::testing::WithParamInterface<DropCase> {};

// The impact speed follows from the drop height as sqrt(2 g h): 2 m gives about 6.26 m/s. Both
// sides must report the same hit, with opposite signs for the velocity and the normal.
TEST_P(CollisionEntry, ReportsOnceWithTheImpactVelocity) {
  Node& g = staticBox("ground", {0, -0.5f, 0}, {20, 1, 20});
  Recorder& groundRec = g.addComponent<Recorder>();
  float r = 0.25f;
  Node& n = root("ball", {0, GetParam().height + r, 0});
  n.addComponent<SphereCollider>().radius = r;
  RigidBody& rb = n.addComponent<RigidBody>();
  rb.drag = 0;
  Recorder& rec = n.addComponent<Recorder>();
  // The time of the fall plus 1.5 s lying on the ground, during which the lasting contact must not
  // be reported again.
  simulate(std::sqrt(2 * GetParam().height / 9.81f) + 1.5f);
  ASSERT_EQ(rec.collisions.size(), 1u);
  const Collision& c = rec.collisions[0];
  EXPECT_EQ(c.collider, g.getComponent<BoxCollider>());
  // The ground has no RigidBody, so the ball sees a null one and must identify the other side by
  // its collider or node.
  EXPECT_EQ(c.rigidbody, nullptr);
  EXPECT_EQ(&c.node(), &g);
  float impact = std::sqrt(2 * 9.81f * GetParam().height);
  // Relative velocity is the receiver's own minus the other's, so the falling ball reads a
  // negative y and the ground a positive one. The tolerance covers one step of gravity, 9.81 *
  // 0.02, plus a small margin.
  EXPECT_NEAR(c.relativeVelocity.y, -impact, 9.81f * 0.02f + 0.05f);
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_GT(c.contacts[0].normal.y, 0.99f);                       // from the ground towards the ball
  EXPECT_NEAR(c.contacts[0].point.y, 0, impact * 0.02f + 0.01f);  // within one step's travel
  ASSERT_EQ(groundRec.collisions.size(), 1u);
  EXPECT_EQ(groundRec.collisions[0].rigidbody, &rb);
  EXPECT_NEAR(groundRec.collisions[0].relativeVelocity.y, impact, 9.81f * 0.02f + 0.05f);
  EXPECT_LT(groundRec.collisions[0].contacts[0].normal.y, -0.99f);
}

INSTANTIATE_TEST_SUITE_P(Heights, CollisionEntry, ::testing::Values(DropCase{0.5f}, DropCase{2}, DropCase{8}));

// The spheres start 4 m apart and close at 6 m/s, so they touch after 0.5 s. The left one moves at
// +3 and the right one at -3, which gives 3 - (-3) = 6 for the left and -6 for the right.
TEST_F(PhysicsFixture, HeadOnBodiesReportTheirRelativeVelocity) {
  std::vector<Recorder*> recs;
  for (float side : {-1.0f, 1.0f}) {
    Node& n = root(side < 0 ? "left" : "right", {side * 2, 0, 0});
    n.addComponent<SphereCollider>().radius = 0.5f;
    RigidBody& rb = n.addComponent<RigidBody>();
    rb.useGravity = false;
    rb.setVelocity({-side * 3, 0, 0});
    recs.push_back(&n.addComponent<Recorder>());
  }
  simulate(1);
  ASSERT_EQ(recs[0]->collisions.size(), 1u);
  ASSERT_EQ(recs[1]->collisions.size(), 1u);
  EXPECT_NEAR(recs[0]->collisions[0].relativeVelocity.x, 6, 1e-3f);
  EXPECT_NEAR(recs[1]->collisions[0].relativeVelocity.x, -6, 1e-3f);
  EXPECT_EQ(recs[0]->collisions[0].rigidbody, recs[1]->node().getComponent<RigidBody>());
}

// One ray and its expected result; the expected point and normal are not looked at when no hit is
// expected.
struct RayCase {
  const char* name;
  Vec3 origin, direction;
  float maxDistance;
  uint32_t mask;
  bool triggers;
  const char* expectNode;  // nullptr: no hit
  Vec3 expectPoint, expectNormal;
};

class Raycast : public PhysicsFixture, public ::testing::WithParamInterface<RayCase> {};

TEST_P(Raycast, HitsTheNearestMatchingCollider) {
  // Ground top at y 0 (layer 0), a box top at y 1 on layer 8 standing on it at x 5, a trigger
  // slab at y 3..3.2 over x 0, a body of two child boxes at x -5 (upper child on layer 9).
  staticBox("ground", {0, -0.5f, 0}, {40, 1, 40});
  Node& box = staticBox("box", {5, 0.5f, 0}, {1, 1, 1});
  box.layer = 8;
  Node& trig = staticBox("trigger", {0, 3.1f, 0}, {2, 0.2f, 2});
  trig.getComponent<BoxCollider>()->isTrigger = true;
  Node& body = root("body", {-5, 2, 0});
  RigidBody& rb = body.addComponent<RigidBody>();
  rb.isKinematic = true;
  Node& low = body.addChild("low");
  low.addComponent<BoxCollider>();
  Node& high = body.addChild("high");
  high.setLocalPosition({0, 2, 0});
  high.layer = 9;
  high.addComponent<BoxCollider>();
  // The ray is cast without a frame having run, so the sync comes after the last change to
  // positions and layers.
  world->syncTransforms();

  const RayCase& c = GetParam();
  RaycastHit hit;
  bool got = world->raycast(c.origin, c.direction, c.maxDistance, hit, c.mask, c.triggers);
  if (!c.expectNode) {
    EXPECT_FALSE(got);
    return;
  }
  ASSERT_TRUE(got);
  ASSERT_NE(hit.node(), nullptr);
  EXPECT_EQ(hit.node()->name, c.expectNode);
  EXPECT_LT(distance(hit.point, c.expectPoint), 1e-3f);
  EXPECT_LT(distance(hit.normal, c.expectNormal), 1e-3f);
  // Distance is in metres whatever the length of the direction: the ray with direction (0, -5, 0)
  // from y 10 must report 10, not 2.
  EXPECT_NEAR(hit.distance, distance(c.origin, hit.point), 1e-3f);
  // A hit on either child belongs to the body on their parent, while hit.node() still names the
  // child that was struck.
  if (std::string(c.expectNode) == "low" || std::string(c.expectNode) == "high") {
    EXPECT_EQ(hit.rigidbody(), &rb);
  }
}

// Bit n of a mask admits layer n, so clearing bit 8 makes the ray pass the box and reach the
// ground below it.
constexpr uint32_t kAll = 0xffffffffu;
// Expected points come from the layout in the test: the upper child is centred at y 2 + 2 = 4, so
// its top is at 4.5, and with layer 9 masked out the ray goes on to the lower child's top at 2.5.
// A zero direction is a miss, not an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, Raycast,
    ::testing::Values(
        RayCase{"ground", {0, 10, 0}, {0, -1, 0}, 100, kAll, false, "ground", {0, 0, 0}, {0, 1, 0}},
        RayCase{"unnormalised direction", {2, 10, 2}, {0, -5, 0}, 100, kAll, false, "ground", {2, 0, 2}, {0, 1, 0}},
        RayCase{"too short", {0, 10, 0}, {0, -1, 0}, 5, kAll, false, nullptr, {}, {}},
        RayCase{"box top", {5, 10, 0}, {0, -1, 0}, 100, kAll, false, "box", {5, 1, 0}, {0, 1, 0}},
        RayCase{"box side", {0, 0.5f, 0}, {1, 0, 0}, 100, kAll, false, "box", {4.5f, 0.5f, 0}, {-1, 0, 0}},
        RayCase{"masked box", {5, 10, 0}, {0, -1, 0}, 100, kAll & ~(1u << 8), false, "ground", {5, 0, 0}, {0, 1, 0}},
        RayCase{"trigger skipped", {0, 10, 0}, {0, -1, 0}, 100, kAll, false, "ground", {0, 0, 0}, {0, 1, 0}},
        RayCase{"trigger hit", {0, 10, 0}, {0, -1, 0}, 100, kAll, true, "trigger", {0, 3.2f, 0}, {0, 1, 0}},
        RayCase{"body child", {-5, 10, 0}, {0, -1, 0}, 100, kAll, false, "high", {-5, 4.5f, 0}, {0, 1, 0}},
        RayCase{
            "masked child", {-5, 10, 0}, {0, -1, 0}, 100, kAll & ~(1u << 9), false, "low", {-5, 2.5f, 0}, {0, 1, 0}},
        RayCase{"nothing", {0, 10, 0}, {0, 1, 0}, 100, kAll, false, nullptr, {}, {}},
        RayCase{"zero direction", {0, 10, 0}, {0, 0, 0}, 100, kAll, false, nullptr, {}, {}}),
    [](const auto& info) {
      // GoogleTest does not accept spaces in parameter names, so "box top" becomes "box_top". The
      // names must also stay unique within the suite.
      std::string s = info.param.name;
      std::replace(s.begin(), s.end(), ' ', '_');
      return s;
    });

// The slab tops are at y 0.25, 2.25 and 4.25, so from y 10 the distances are 5.75, 7.75 and 9.75,
// the reverse of the order of creation.
TEST_F(PhysicsFixture, RaycastAllReturnsEveryHitNearestFirst) {
  for (int i = 0; i < 3; ++i) staticBox("slab" + std::to_string(i), {0, float(i) * 2, 0}, {2, 0.5f, 2});
  auto hits = world->raycastAll({0, 10, 0}, {0, -1, 0}, 100);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].node()->name, "slab2");
  EXPECT_EQ(hits[2].node()->name, "slab0");
  EXPECT_LT(hits[0].distance, hits[1].distance);
}

TEST_F(PhysicsFixture, IgnoredLayerPairsPassThroughEachOther) {
  Node& g = staticBox("ground", {0, -0.5f, 0}, {20, 1, 20});
  g.layer = 8;
  RigidBody& rb = dynamicBox("ball", {0, 1, 0}, {0.5f, 0.5f, 0.5f}, 1);
  rb.node().layer = 9;
  world->ignoreLayerCollision(8, 9);
  // The pair is set as (8, 9) and read as (9, 8), since the order of the layers must not matter.
  EXPECT_TRUE(world->getIgnoreLayerCollision(9, 8));
  simulate(1);
  // Free fall for 1 s takes the box from y 1 to about -3.9, past the underside of the ground at
  // -1; had it collided it would rest at 0.25.
  EXPECT_LT(rb.node().position().y, -1.0f);
}

}  // namespace
}  // namespace physics_test
