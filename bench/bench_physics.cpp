// Cost of one physics step of a bicycle riding down a heightfield slope, bare and through the
// engine layer.
//
//   BM_BareBulletStep  a Bullet world by hand: an 80 kg compound frame, two suspension rays
//                      with a spring, damper and a simple tyre force per step, one 0.02 s step
//   BM_BicycleStep     the same bicycle as a Node with RigidBody, colliders and two
//                      WheelColliders on a TerrainCollider, stepped by PhysicsWorld::fixedStep
//
// Targets: >= 50,000 BicycleStep per second and at most 1.5 times the bare step. The
// "steps/s" counter of each and the summary line printed at the end give the figures. The
// bicycle is put back at the top every few seconds of riding so that it stays on the slope.
//
// This program alone outside src/platform/physics talks to Bullet: the bare step is the
// yardstick the engine layer is measured against.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace {

using namespace platform;

constexpr float kDt = 0.02f;
constexpr int kResetSteps = 250;  // 5 s of riding between resets
constexpr float kSlopeDegrees = 6;

std::shared_ptr<Heightfield> slopeField() {
  auto hf = std::make_shared<Heightfield>();
  hf->countX = hf->countZ = 129;
  hf->sizeX = hf->sizeZ = 512;
  hf->origin = {-256, 0, -256};
  hf->heights.resize(size_t(hf->countX) * size_t(hf->countZ));
  float grade = std::tan(kSlopeDegrees * kDeg2Rad);
  for (int z = 0; z < hf->countZ; ++z)
    for (int x = 0; x < hf->countX; ++x)
      hf->heights[size_t(z) * size_t(hf->countX) + size_t(x)] = -grade * (float(z) * hf->cellZ() - 256);
  return hf;
}

// ---- the engine-layer bicycle: the fixture a rider template replaces --------------------

struct Bicycle {
  Node* node = nullptr;
  RigidBody* body = nullptr;
  WheelCollider* front = nullptr;
  WheelCollider* rear = nullptr;
};

// The bicycle and its ground in `scene`: frame and rider block as boxes, two wheels on the
// centre line, the centre of mass 0.8 m below the axles, the bicycle's drag settings.
Bicycle buildBicycle(Scene& scene, Vec3 start) {
  Node& ground = scene.createRoot("Terrain");
  ground.tag = "Terrain";
  ground.addComponent<TerrainCollider>().heightfield = slopeField();

  Bicycle b;
  Node& n = scene.createRoot("bike");
  n.setPosition(start);
  b.node = &n;
  Node& frame = n.addChild("frame");
  frame.setLocalPosition({0, 0.45f, 0});
  frame.addComponent<BoxCollider>().size = {0.1f, 0.5f, 1.0f};
  Node& rider = n.addChild("rider");
  rider.setLocalPosition({0, 1.0f, -0.1f});
  rider.addComponent<BoxCollider>().size = {0.35f, 0.7f, 0.3f};
  for (int i = 0; i < 2; ++i) {
    Node& w = n.addChild(i == 0 ? "coll_front_wheel" : "coll_rear_wheel");
    w.setLocalPosition({0, 0.35f, i == 0 ? 0.55f : -0.55f});
    WheelCollider& wc = w.addComponent<WheelCollider>();
    wc.radius = 0.35f;
    wc.mass = 1.8f;
    wc.suspensionDistance = 0.15f;
    wc.suspensionSpring = {4000, 500, 0.5f};
    (i == 0 ? b.front : b.rear) = &wc;
  }
  b.body = &n.addComponent<RigidBody>();
  b.body->mass = 80;
  b.body->angularDrag = 7;
  b.body->setCenterOfMass({0, 0.35f - 0.8f, 0});
  return b;
}

void BM_BicycleStep(benchmark::State& state) {
  Engine engine;
  PhysicsWorld world;
  engine.services().physics = &world;
  engine.addSubsystem(&world);
  Vec3 start{0, 0.2f, -200};
  Bicycle bike;
  engine.scenes().registerScene(1, "bench", [&](Scene& s) { bike = buildBicycle(s, start); });
  engine.scenes().loadSceneNow(1);
  start.y = 0.2f + std::tan(kSlopeDegrees * kDeg2Rad) * 200;
  bike.node->setPosition(start);
  bike.node->setRotation(Quat::euler(kSlopeDegrees, 0, 0));
  int k = 0;
  for (auto _ : state) {
    bike.rear->motorTorque = 40;
    bike.front->steerAngle = 2 * std::sin(float(k) * 0.03f);
    world.fixedStep(kDt);
    if (++k == kResetSteps) {
      k = 0;
      bike.node->setPosition(start);
      bike.node->setRotation(Quat::euler(kSlopeDegrees, 0, 0));
      bike.body->setVelocity({});
      bike.body->setAngularVelocity({});
    }
  }
  benchmark::DoNotOptimize(bike.node->position());
  state.counters["steps/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["speed_kmh"] = bike.body->velocity().length() * 3.6f;
  state.counters["up_y"] = bike.node->up().y;  // 1 upright, 0 on its side
}

// ---- the same by hand on Bullet ------------------------------------------------------------

struct BareWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::shared_ptr<Heightfield> hf = slopeField();
  std::unique_ptr<btHeightfieldTerrainShape> terrain;
  btCollisionObject ground;
  btBoxShape frameShape{btVector3(0.05f, 0.25f, 0.5f)};
  btBoxShape riderShape{btVector3(0.175f, 0.35f, 0.15f)};
  btCompoundShape compound;
  std::unique_ptr<btRigidBody> body;
  btVector3 com{0, 0.35f - 0.8f, 0};
  float compression[2] = {0, 0};

  BareWorld() {
    float lo = *std::min_element(hf->heights.begin(), hf->heights.end());
    float hi = *std::max_element(hf->heights.begin(), hf->heights.end());
    terrain = std::make_unique<btHeightfieldTerrainShape>(hf->countX, hf->countZ, hf->heights.data(), lo, hi, 1, false);
    terrain->setLocalScaling(btVector3(hf->cellX(), 1, hf->cellZ()));
    ground.setCollisionShape(terrain.get());
    ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, (lo + hi) / 2, 0)));
    world.addCollisionObject(&ground);
    compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.45f, 0) - com), &frameShape);
    compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 1.0f, -0.1f) - com), &riderShape);
    btRigidBody::btRigidBodyConstructionInfo info(80, nullptr, &compound, btVector3(8, 8, 2));
    body = std::make_unique<btRigidBody>(info);
    body->setDamping(0, 0.13f);
    body->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(body.get());
    world.setGravity(btVector3(0, -9.81f, 0));
    reset();
  }
  void reset() {
    float y = 0.2f + std::tan(kSlopeDegrees * kDeg2Rad) * 200;
    btQuaternion q(btVector3(1, 0, 0), kSlopeDegrees * kDeg2Rad);
    btTransform t(q, btVector3(0, y, -200));
    t.setOrigin(t.getOrigin() + t.getBasis() * com);
    body->setWorldTransform(t);
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
  }
  // Two suspension rays with a spring, a damper and a grip-limited tyre force.
  void wheels(float steer) {
    const btTransform& t = body->getWorldTransform();
    btVector3 up = t.getBasis().getColumn(1), fwd0 = t.getBasis().getColumn(2);
    for (int i = 0; i < 2; ++i) {
      btVector3 centre = t * (btVector3(0, 0.35f, i == 0 ? 0.55f : -0.55f) - com);
      btVector3 to = centre - up * 0.5f;
      btCollisionWorld::ClosestRayResultCallback ray(centre, to);
      world.rayTest(centre, to, ray);
      if (!ray.hasHit()) {
        compression[i] = 0;
        continue;
      }
      float x = std::clamp(0.5f - ray.m_closestHitFraction * 0.5f, 0.0f, 0.15f);
      float load = std::max(0.0f, 4000 * (x - 0.075f) + 500 * (x - compression[i]) / kDt);
      compression[i] = x;
      btVector3 rel = ray.m_hitPointWorld - body->getCenterOfMassPosition();
      btVector3 n = ray.m_hitNormalWorld;
      btVector3 heading = i == 0 ? fwd0.rotate(up, steer) : fwd0;
      btVector3 fwd = (heading - n * heading.dot(n)).normalized();
      btVector3 side = n.cross(fwd);
      btVector3 v = body->getVelocityInLocalPoint(rel);
      float fs = std::clamp(-v.dot(side) * 40.0f / kDt, -load, load);
      float ff = i == 1 ? std::min(40.0f / 0.35f, load) : 0.0f;
      body->applyForce(up * load + side * fs + fwd * ff, rel);
    }
  }
};

void BM_BareBulletStep(benchmark::State& state) {
  BareWorld w;
  int k = 0;
  for (auto _ : state) {
    w.wheels(2 * kDeg2Rad * std::sin(float(k) * 0.03f));
    w.world.stepSimulation(kDt, 0, kDt);
    if (++k == kResetSteps) {
      k = 0;
      w.reset();
    }
  }
  benchmark::DoNotOptimize(w.body->getWorldTransform());
  state.counters["steps/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_BareBulletStep);
BENCHMARK(BM_BicycleStep);

// Prints the two rates and their ratio after the table.
class Summary : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      double ns = r.GetAdjustedRealTime();  // per step, in the run's time unit (ns)
      if (r.benchmark_name().find("BM_BareBulletStep") == 0) bare_ = ns;
      if (r.benchmark_name().find("BM_BicycleStep") == 0) bike_ = ns;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (bare_ > 0 && bike_ > 0)
      std::printf("bare step %.0f ns (%.0f steps/s), bicycle step %.0f ns (%.0f steps/s), ratio %.2f "
                  "(targets: >= 50000 steps/s, ratio <= 1.5)\n",
                  bare_, 1e9 / bare_, bike_, 1e9 / bike_, bike_ / bare_);
  }

 private:
  double bare_ = 0, bike_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Summary reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
