#pragma once
// A live scene with a physics world for "simulate N seconds, check the invariant" tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace physics_test {

using namespace platform;

class PhysicsFixture : public ::testing::Test {
 public:
  void SetUp() override {
    engine = std::make_unique<Engine>();
    world = std::make_unique<PhysicsWorld>();
    engine->services().physics = world.get();
    engine->addSubsystem(world.get());
    engine->scenes().registerScene(1, "physics test", [](Scene&) {});
    ASSERT_TRUE(engine->scenes().loadSceneNow(1));
  }
  void TearDown() override {
    engine.reset();  // components leave the world before it goes
    world.reset();
  }
  Node& root(const std::string& name, Vec3 pos = {}) {
    Node& n = engine->scenes().activeScene()->createRoot(name);
    n.setPosition(pos);
    return n;
  }
  // Runs whole frames of one physics step each.
  void simulate(float seconds) {
    int steps = int(seconds / 0.02f + 0.5f);
    for (int i = 0; i < steps; ++i) engine->frame(0.02);
  }
  Node& staticBox(const std::string& name, Vec3 pos, Vec3 size) {
    Node& n = root(name, pos);
    n.addComponent<BoxCollider>().size = size;
    return n;
  }
  RigidBody& dynamicBox(const std::string& name, Vec3 pos, Vec3 size, float mass) {
    Node& n = root(name, pos);
    n.addComponent<BoxCollider>().size = size;
    RigidBody& rb = n.addComponent<RigidBody>();
    rb.mass = mass;
    return rb;
  }

  std::unique_ptr<Engine> engine;
  std::unique_ptr<PhysicsWorld> world;
};

// A heightfield sloping down along +z by `degrees`, flat across x, centred on the origin.
inline std::shared_ptr<Heightfield> slope(float degrees, float size = 200, int samples = 65) {
  auto hf = std::make_shared<Heightfield>();
  hf->countX = hf->countZ = samples;
  hf->sizeX = hf->sizeZ = size;
  hf->origin = {-size / 2, 0, -size / 2};
  hf->heights.resize(size_t(samples) * size_t(samples));
  float grade = std::tan(degrees * kDeg2Rad);
  for (int z = 0; z < samples; ++z)
    for (int x = 0; x < samples; ++x)
      hf->heights[size_t(z) * size_t(samples) + size_t(x)] = -grade * (float(z) * hf->cellZ() - size / 2);
  return hf;
}

// Records what the engine dispatches to its node.
struct Recorder : Behaviour {
  std::vector<Collider*> triggers;
  std::vector<Collision> collisions;
  void onTriggerEnter(Collider& other) override { triggers.push_back(&other); }
  void onCollisionEnter(const Collision& c) override { collisions.push_back(c); }
  const char* typeName() const override { return "Recorder"; }
};

}  // namespace physics_test
