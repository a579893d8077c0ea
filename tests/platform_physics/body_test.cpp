/*
 * Checks how a simulated body moves on its own: settling on different grounds, damping, forces,
 * mass properties, teleporting, kinematic motion and activation. Tests built on the fixture place
 * nodes through it, set fields on the RigidBody, then call simulate, which advances the engine in
 * steps of 0.02 s, and compare the node's pose or the body's velocities with values worked out by
 * hand. Many bodies turn gravity off so that just the effect under test changes their velocity.
 * The last test builds its own engine and world, because it needs components to be created while a
 * scene loads.
 */
#include <cmath>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// The box and the two-triangle mesh have their top at y 0, as does the terrain with its zero
// slope, so one expected rest height serves the three of them.
enum class Ground { Box, Terrain, Mesh };

class RestOnGround : public PhysicsFixture, public ::testing::WithParamInterface<Ground> {};

TEST_P(RestOnGround, BoxFallsAndComesToRestOnTheSurface) {
  Node& g = root("ground");
  switch (GetParam()) {
    case Ground::Box:
      g.setPosition({0, -0.5f, 0});
      g.addComponent<BoxCollider>().size = {20, 1, 20};
      break;
    case Ground::Terrain:
      // Zero degrees gives a flat field 40 m wide with 9 samples a side, so cells of 5 m.
      g.addComponent<TerrainCollider>().heightfield = slope(0, 40, 9);
      break;
    case Ground::Mesh: {
      auto& m = g.addComponent<MeshCollider>();
      m.vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
      // The winding makes both triangles face up: for 0, 2, 1 the cross product of (20, 0, 20) and
      // (20, 0, 0) points along +y.
      m.indices = {0, 2, 1, 0, 3, 2};
      break;
    }
  }
  RigidBody& box = dynamicBox("box", {0, 3, 0}, {1, 1, 1}, 2);
  // Falling 2.5 m takes about 0.71 s, which leaves over 2 s to settle.
  simulate(3);
  // The centre of a 1 m cube lying on y 0 is at 0.5.
  EXPECT_NEAR(box.node().position().y, 0.5f, 0.02f);
  EXPECT_LT(box.velocity().length(), 0.05f);
  EXPECT_GT(box.node().up().y, std::cos(1.0f * kDeg2Rad));  // flat on a face (any yaw)
  // The ground has a collider but no RigidBody, so it is not counted.
  EXPECT_EQ(world->bodyCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Grounds, RestOnGround, ::testing::Values(Ground::Box, Ground::Terrain, Ground::Mesh));

struct DragCase {
  float drag, angularDrag;
};

class DragFormula : public PhysicsFixture, public ::testing::WithParamInterface<DragCase> {};

// Damping is implicit: a step divides the velocity by 1 + drag * dt instead of subtracting a share
// of it, so a large drag cannot flip its sign. With drag 2 a step divides by 1.04, and after 50
// steps 3 m/s has become about 0.42 m/s.
TEST_P(DragFormula, VelocityShrinksByOneOverOnePlusDragDtEachStep) {
  RigidBody& rb = dynamicBox("b", {}, {1, 1, 1}, 1);
  rb.useGravity = false;
  rb.drag = GetParam().drag;
  rb.angularDrag = GetParam().angularDrag;
  rb.setVelocity({3, 0, 0});
  rb.setAngularVelocity({0, 2, 0});
  const int steps = 50;
  simulate(steps * 0.02f);
  float dt = 0.02f;
  float expectV = 3 * std::pow(1 / (1 + GetParam().drag * dt), float(steps));
  float expectW = 2 * std::pow(1 / (1 + GetParam().angularDrag * dt), float(steps));
  EXPECT_NEAR(rb.velocity().x, expectV, 1e-3f * 3);
  EXPECT_NEAR(rb.angularVelocity().y, expectW, 1e-3f * 2);
}

INSTANTIATE_TEST_SUITE_P(Values, DragFormula,
                         ::testing::Values(DragCase{0, 0}, DragCase{0.5f, 0.05f}, DragCase{2, 7}, DragCase{20, 0.01f}));

// Angular drag is 0 so that the clamp alone changes the spin; with damping the result would end
// below 7 and hide whether the limit was applied exactly.
TEST_F(PhysicsFixture, AngularVelocityIsClampedToTheMaximum) {
  RigidBody& rb = dynamicBox("b", {}, {1, 1, 1}, 1);
  rb.useGravity = false;
  rb.angularDrag = 0;
  rb.maxAngularVelocity = 7;
  rb.setAngularVelocity({0, 30, 0});
  simulate(0.1f);
  EXPECT_NEAR(rb.angularVelocity().length(), 7, 1e-3f);
}

TEST_F(PhysicsFixture, ContinuousForcesLastOneStepAndAddUp) {
  RigidBody& rb = dynamicBox("b", {}, {1, 1, 1}, 2);
  rb.useGravity = false;
  rb.addForce({4, 0, 0});                           // 2 m/s^2 on 2 kg
  rb.addForce({1, 0, 0}, ForceMode::Acceleration);  // 1 m/s^2
  simulate(0.02f);
  // The two continuous forces add up to 3 m/s^2, so one step of 0.02 s gives 0.06 m/s.
  EXPECT_NEAR(rb.velocity().x, 3 * 0.02f, 1e-5f);
  simulate(0.1f);  // cleared after the step: no further change
  EXPECT_NEAR(rb.velocity().x, 3 * 0.02f, 1e-5f);
  rb.addForce({0, 0, 2}, ForceMode::Impulse);  // at once: 1 m/s
  // Impulse and VelocityChange act on the velocity inside the call, so it is read with no step in
  // between. The impulse is divided by the mass, 2 / 2 = 1 m/s, while the velocity change ignores
  // it and adds a full 1 m/s.
  EXPECT_NEAR(rb.velocity().z, 1, 1e-6f);
  rb.addForce({0, 0, 1}, ForceMode::VelocityChange);
  EXPECT_NEAR(rb.velocity().z, 2, 1e-6f);
}

TEST_F(PhysicsFixture, CompoundInertiaUsesTheParallelAxisTheorem) {
  // Two unit cubes 2 m apart, 1 kg each: about the common centre Ixx = 2/6, Iyy = Izz = 2/6 + 2*1^2.
  Node& n = root("body", {0, 5, 0});
  n.addComponent<RigidBody>().mass = 2;
  n.addChild("a").setLocalPosition({-1, 0, 0});
  n.addChild("b").setLocalPosition({1, 0, 0});
  n.child(0)->addComponent<BoxCollider>();
  n.child(1)->addComponent<BoxCollider>();
  // No frame runs in this test, so the child colliders are synced by hand before the mass
  // properties are read.
  world->syncTransforms();
  RigidBody& rb = *n.getComponent<RigidBody>();
  Vec3 i = rb.inertiaTensor();
  EXPECT_NEAR(i.x, 2.0f / 6, 1e-4f);
  EXPECT_NEAR(i.y, 2.0f / 6 + 2, 1e-4f);
  EXPECT_NEAR(i.z, 2.0f / 6 + 2, 1e-4f);
  EXPECT_NEAR(distance(rb.centerOfMass(), Vec3{}), 0, 1e-5f);
}

// Shifting the centre of mass must not move the node, add velocity or recompute the tensor, hence
// the exact comparison of the inertia. The node is rotated by 30 degrees so that mixing up local
// and world offsets would show.
TEST_F(PhysicsFixture, MovingTheCentreOfMassKeepsTheBodyAndItsInertia) {
  Node& n = root("body", {1, 2, 3});
  n.setRotation(Quat::euler(0, 30, 0));
  n.addComponent<BoxCollider>().size = {0.4f, 1, 1.6f};
  RigidBody& rb = n.addComponent<RigidBody>();
  rb.mass = 80;
  rb.useGravity = false;
  simulate(0.02f);
  Vec3 before = rb.inertiaTensor();
  Vec3 pos = n.position();
  for (Vec3 com : {Vec3{0, -0.8f, 0}, Vec3{0, 1, 0}, Vec3{0.1f, -0.82f, 0.3f}}) {
    rb.setCenterOfMass(com);
    simulate(0.2f);
    EXPECT_LT(distance(n.position(), pos), 1e-4f);
    EXPECT_LT(rb.velocity().length(), 1e-5f);
    EXPECT_EQ(rb.inertiaTensor(), before);
    // The centre is given in the node's local space, so it has to be rotated before the node's
    // position is added.
    EXPECT_LT(distance(rb.worldCenterOfMass(), n.position() + n.rotation() * com), 1e-4f);
  }
  // A force through the new centre pushes without turning.
  rb.addForceAtPosition({0, 0, 80}, rb.worldCenterOfMass());
  // With no lever arm the force makes no torque; 80 N on 80 kg for one step adds about 0.02 m/s
  // along z.
  simulate(0.02f);
  EXPECT_LT(rb.angularVelocity().length(), 1e-5f);
  EXPECT_GT(rb.velocity().z, 0.0f);
}

TEST_F(PhysicsFixture, SetInertiaTensorOverridesTheComputedOne) {
  RigidBody& rb = dynamicBox("b", {}, {1, 1, 1}, 1);
  rb.useGravity = false;
  rb.setInertiaTensor({1, 1, 1});
  // A step runs between setting and reading, to show that stepping does not bring the computed
  // tensor back. For this 1 kg unit cube that would be 1/6, and the impulse below would give 6
  // rad/s instead of 1.
  simulate(0.02f);
  EXPECT_EQ(rb.inertiaTensor(), (Vec3{1, 1, 1}));
  rb.addTorque({0, 1, 0}, ForceMode::Impulse);  // 1 N m s on 1 kg m^2: 1 rad/s
  EXPECT_NEAR(rb.angularVelocity().y, 1, 1e-5f);
}

TEST_F(PhysicsFixture, MovingTheNodeTeleportsTheBody) {
  staticBox("ground", {0, -0.5f, 0}, {50, 1, 50});
  RigidBody& rb = dynamicBox("box", {0, 0.5f, 0}, {1, 1, 1}, 1);
  simulate(0.5f);
  // Writing the node's position moves a body that is already being simulated: the next step must
  // start from the new place and not write the old pose back.
  rb.node().setPosition({10, 5, 0});
  simulate(0.02f);
  EXPECT_NEAR(rb.node().position().x, 10, 1e-4f);
  // One step of gravity lowers the box by only about 4 mm, so it is still close to y 5.
  EXPECT_GT(rb.node().position().y, 4.9f);
  simulate(2);
  EXPECT_NEAR(rb.node().position().y, 0.5f, 0.02f);
  EXPECT_NEAR(rb.node().position().x, 10, 0.01f);
}

TEST_F(PhysicsFixture, InterpolatedDrawPoseLiesBetweenTheLastTwoSteps) {
  RigidBody& rb = dynamicBox("b", {}, {1, 1, 1}, 1);
  rb.useGravity = false;
  rb.interpolate = true;
  rb.setVelocity({1, 0, 0});
  simulate(0.2f);
  float x = rb.node().position().x;
  engine->frame(0.01);                   // half a step: no physics step runs
  EXPECT_EQ(rb.node().position().x, x);  // the node keeps the simulated pose
  Vec3 p;
  Quat q;
  // Half a step has accumulated, so the draw pose is halfway from the previous step to the latest.
  // At 1 m/s a step covers 0.02 m, which puts it at x - 0.02 + 0.01.
  world->drawPose(rb.node(), p, q);
  EXPECT_NEAR(p.x, x - 0.02f + 0.01f, 1e-3f);
  rb.interpolate = false;
  world->drawPose(rb.node(), p, q);
  EXPECT_EQ(p.x, x);
}

TEST_F(PhysicsFixture, KinematicBodyFollowsMovePositionAndPushes) {
  Node& k = root("pusher", {0, 0.5f, -2});
  k.addComponent<BoxCollider>();
  RigidBody& kin = k.addComponent<RigidBody>();
  kin.isKinematic = true;
  staticBox("ground", {0, -0.5f, 0}, {50, 1, 50});
  RigidBody& box = dynamicBox("box", {0, 0.5f, 0}, {1, 1, 1}, 1);
  for (int i = 0; i < 100; ++i) {
    // The target advances 0.04 m per step, a speed of 2 m/s, and reaches z = 2 on the hundredth
    // step. It must be set before the step that is to carry it out.
    kin.movePosition({0, 0.5f, -2 + 0.04f * float(i + 1)});
    simulate(0.02f);
  }
  EXPECT_NEAR(k.position().z, 2, 1e-4f);
  // Two touching unit cubes have their centres 1 m apart, so a box that was pushed is near z = 3
  // or beyond; 2.5 leaves slack.
  EXPECT_GT(box.node().position().z, 2.5f);
}

TEST_F(PhysicsFixture, DeactivatedBodyLeavesTheWorldAndComesBack) {
  RigidBody& rb = dynamicBox("b", {0, 10, 0}, {1, 1, 1}, 1);
  simulate(0.1f);
  EXPECT_EQ(world->bodyCount(), 1u);
  rb.node().setActive(false);
  EXPECT_EQ(world->bodyCount(), 0u);
  float y = rb.node().position().y;
  simulate(0.5f);
  // Nothing may move the node while it is inactive, so the height is compared exactly.
  EXPECT_EQ(rb.node().position().y, y);
  rb.node().setActive(true);
  simulate(0.1f);
  EXPECT_EQ(world->bodyCount(), 1u);
  EXPECT_LT(rb.node().position().y, y);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// At creation a controller reads the inertia, moves the centre of mass and writes the inertia
// back, before the colliders on the child nodes have woken.
struct SavesInertiaAtCreation : Behaviour {
  Vec3 read{};
  void awake() override {
    RigidBody& rb = *node().getComponent<RigidBody>();
    read = rb.inertiaTensor();
    rb.setCenterOfMass({0, -0.8f, 0});
    // Writing the value back fixes it as an override, so a tensor read too early, without the
    // child box, would stay wrong from then on.
    rb.setInertiaTensor(read);
  }
  const char* typeName() const override { return "SavesInertiaAtCreation"; }
};

// Two bodies with the same child box are compared, one with the controller and one without; saving
// and restoring the inertia must make no difference to it.
TEST(PhysicsCreation, InertiaReadAtCreationIsTheCompoundOne) {
  Engine engine;
  PhysicsWorld world;
  engine.services().physics = &world;
  engine.addSubsystem(&world);
  auto build = [](Node& n, bool withController) {
    n.addComponent<RigidBody>().mass = 80;
    // The controller's awake dereferences the RigidBody without a check, so the body has to be
    // added first, and the child box is added only afterwards to get the order under test.
    if (withController) n.addComponent<SavesInertiaAtCreation>();
    Node& frame = n.addChild("frame");
    frame.setLocalPosition({0, 0.5f, 0.2f});
    frame.addComponent<BoxCollider>().size = {0.2f, 0.6f, 1.2f};
  };
  engine.scenes().registerScene(1, "s", [&](Scene& s) {
    build(s.createRoot("with"), true);
    build(s.createRoot("without"), false);
  });
  ASSERT_TRUE(engine.scenes().loadSceneNow(1));
  engine.frame(0.02);
  RigidBody& with = *engine.find("with")->getComponent<RigidBody>();
  RigidBody& without = *engine.find("without")->getComponent<RigidBody>();
  EXPECT_EQ(with.inertiaTensor(), without.inertiaTensor());
  // Rules out that the two agree merely because both hold a unit tensor. For this 80 kg box the
  // solid box formula gives about (12, 9.87, 2.67).
  EXPECT_NE(without.inertiaTensor(), (Vec3{1, 1, 1}));
  EXPECT_EQ(with.centerOfMass(), (Vec3{0, -0.8f, 0}));
  // Without an override the centre of mass is the centre of the only collider, at the child's
  // offset.
  EXPECT_LT(distance(without.centerOfMass(), Vec3{0, 0.5f, 0.2f}), 1e-5f);
}

}  // namespace
}  // namespace physics_test
