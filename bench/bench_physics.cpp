// Cost of one physics step: one bicycle on the test track, single thread, bare and through
// the engine layer.
//
//   BM_BicycleStep     the engine layer: the test-track scene ("test-track") built into an
//                      Engine with a PhysicsWorld, the real bicycle template on it, stepped by
//                      PhysicsWorld::fixedStep(0.02 s) (two ray wheels with suspension, tyres
//                      and spin, the Bullet step, write-back to the nodes). The pedal's torque
//                      and the riding drag are written each step as the bare world gets them.
//   BM_BareBulletStep  a bare Bullet world of the same bodies stepped the same way: the same
//                      heightfield (the track's terrain) and the same static colliders as the
//                      scene's (trunks, rocks, posts, signs: each the same Bullet shape at the
//                      same pose, static, asleep and left out of the per-step bounds update, as
//                      a careful Bullet user adds them), the same 85 kg body with the same
//                      inertia, frame box and centre of mass, two ray wheels cast every step
//                      with a spring, damper and grip-limited tyre force, the riding drag, one
//                      0.02 s step.
//   BM_GameStep        for comparison, what a physics step of the game costs in all: the
//                      bicycle controller's step (wheel rays for the visual wheels, fork, drag,
//                      pedal, steering, crash checks) and then the engine layer's step.
//
//   BM_BareTerrainOnlyStep  the bare world with the heightfield alone: what the static
//                      colliders cost Bullet itself (the wheel rays walk the dirt's and the
//                      rocks' triangle trees, the frame box meets their meshes).
//
// Targets: >= 50,000 BicycleStep per second and at most 1.3 times the bare step: the ratio
// is what the engine layer costs over bare Bullet. The "steps/s" counter of each and the
// summary line printed at the end give the figures. The bicycles go back to the start every
// 5 s of riding so that they stay on the track's straight.
//
// This program alone outside src/platform/physics talks to Bullet: the bare step is the
// yardstick the engine layer is measured against.

#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <btBulletDynamicsCommon.h>
#include "support/temp_dir.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "riding/control_hub.h"
#include "riding/kelbo_test.h"
#include "scenes/bicycle.h"
#include "scenes/test_track.h"

namespace {

using namespace platform;

constexpr float kDt = 0.02f;
constexpr int kResetSteps = 250;  // 5 s of riding between resets

// The test track as the game runs it headless: preferences in a fresh directory, input, the
// Bullet world; the scene built and woken.
struct TrackRide {
  testsupport::TempDir dir;
  std::unique_ptr<Prefs> prefs;
  Input input;
  PhysicsWorld world;
  Engine engine;
  Node* bike = nullptr;
  riding::KelboTest* kelbo = nullptr;
  riding::controlHub* hub = nullptr;
  RigidBody* body = nullptr;

  TrackRide() {
    std::string error;
    prefs = Prefs::open(dir.path(), error);
    if (!prefs) throw std::runtime_error(error);
    auto& s = engine.services();
    s.prefs = prefs.get();
    s.input = &input;
    s.physics = &world;
    engine.addSubsystem(&world);
    engine.scenes().registerScene(1, "test-track", scenes::buildTestTrack);
    engine.scenes().registerScene(2, "empty", [](Scene&) {});
    engine.scenes().loadSceneNow(1);
    bike = engine.find("rigid_bike");
    kelbo = bike->getComponent<riding::KelboTest>();
    hub = engine.find("gameScenario")->getComponent<riding::controlHub>();
    body = bike->getComponent<RigidBody>();
  }
  ~TrackRide() {
    engine.scenes().loadSceneNow(2);  // scenes go before the services they use
  }
  const Heightfield& terrain() const { return *engine.find("Terrain")->getComponent<TerrainCollider>()->heightfield; }
  // One physics step of the game, pedal held (released for the first step after a restart,
  // as a player lets go to restart: that step takes the spawn's brakes off).
  bool restarted = false;
  void gameStep() {
    hub->Vertical = restarted ? 0.0f : 1.0f;
    restarted = false;
    kelbo->fixedUpdate();
    world.fixedStep(kDt);
  }
  // One step of the engine layer alone, given what the pedal and the drag write.
  void physicsStep() {
    kelbo->coll_rearWheel->motorTorque = kelbo->EngineTorque;  // multiplied by 20 at creation
    kelbo->coll_frontWheel->brakeTorque = kelbo->coll_rearWheel->brakeTorque = 0;
    const float v = body->velocity().length();
    body->drag = v / 210 * kelbo->airRes;
    body->angularDrag = v / 20 + 7;
    world.fixedStep(kDt);
  }
};

template <void (TrackRide::*Step)()>
void rideSteps(benchmark::State& state) {
  TrackRide ride;
  int k = 0;
  float speed = 0, up = 1;  // at the end of the last 5 s run
  for (auto _ : state) {
    (ride.*Step)();
    if (++k == kResetSteps) {
      k = 0;
      speed = ride.body->velocity().length() * 3.6f;
      up = ride.bike->up().y;
      ride.kelbo->Spawn();  // the game's restart: at the start, at rest, brakes on
      ride.restarted = true;
    }
  }
  benchmark::DoNotOptimize(ride.bike->position());
  state.counters["steps/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["speed_kmh"] = speed;
  state.counters["up_y"] = up;  // 1 upright, 0 on its side
}

void BM_BicycleStep(benchmark::State& state) { rideSteps<&TrackRide::physicsStep>(state); }
void BM_GameStep(benchmark::State& state) { rideSteps<&TrackRide::gameStep>(state); }

// ---- the same by hand on Bullet ------------------------------------------------------------

struct BareWorld {
  scenes::BicycleSettings bs;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<float> heights;
  std::unique_ptr<btHeightfieldTerrainShape> terrain;
  btCollisionObject ground;
  btBoxShape frameShape{btVector3(0.1f, 0.25f, 0.65f)};  // the frame box: 0.2 x 0.5 x 1.3 m
  btCompoundShape compound{true, 1};
  std::unique_ptr<btRigidBody> body;
  btVector3 com{0, bs.normalCoM, 0};
  btTransform start;  // of the body's node: origin at axle height
  float compression[2] = {0, 0};
  float omega[2] = {0, 0};

  // The scene's static colliders, as the engine layer makes them.
  struct Static {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::unique_ptr<btCollisionShape> shape;
    btCollisionObject object;
  };
  std::vector<std::unique_ptr<Static>> statics;

  void addStatic(const Collider& c) {
    auto st = std::make_unique<Static>();
    const Node& n = c.node();
    const Vec3 sc = n.lossyScale();
    const Vec3 asc{std::fabs(sc.x), std::fabs(sc.y), std::fabs(sc.z)};
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
      const Vec3 e{std::fabs(box->size.x * asc.x), std::fabs(box->size.y * asc.y), std::fabs(box->size.z * asc.z)};
      st->shape = std::make_unique<btBoxShape>(btVector3(e.x, e.y, e.z) * 0.5f);
    } else if (auto* sp = dynamic_cast<const SphereCollider*>(&c)) {
      st->shape = std::make_unique<btSphereShape>(std::fabs(sp->radius) * std::max({asc.x, asc.y, asc.z}));
    } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
      const int axis = std::clamp(cap->direction, 0, 2);
      const float across = axis == 0 ? std::max(asc.y, asc.z) : axis == 1 ? std::max(asc.x, asc.z) : std::max(asc.x, asc.y);
      const float r = std::fabs(cap->radius) * across, h = std::max(0.0f, std::fabs(cap->height) * asc[axis] - 2 * r);
      if (axis == 0) st->shape = std::make_unique<btCapsuleShapeX>(r, h);
      else if (axis == 1) st->shape = std::make_unique<btCapsuleShape>(r, h);
      else st->shape = std::make_unique<btCapsuleShapeZ>(r, h);
    } else if (auto* m = dynamic_cast<const MeshCollider*>(&c)) {
      for (Vec3 v : m->vertices) st->vertices.insert(st->vertices.end(), {v.x * sc.x, v.y * sc.y, v.z * sc.z});
      const uint32_t count = uint32_t(m->vertices.size());
      for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
        const uint32_t a = m->indices[i], b = m->indices[i + 1], d = m->indices[i + 2];
        if (a >= count || b >= count || d >= count || a == b || b == d || a == d) continue;
        st->indices.insert(st->indices.end(), {int(a), int(b), int(d)});
      }
      if (st->indices.empty()) return;
      st->mesh = std::make_unique<btTriangleIndexVertexArray>(int(st->indices.size() / 3), st->indices.data(),
                                                              int(3 * sizeof(int)), int(count), st->vertices.data(),
                                                              int(3 * sizeof(btScalar)));
      st->shape = std::make_unique<btBvhTriangleMeshShape>(st->mesh.get(), true);
    } else {
      return;
    }
    const Vec3 at = n.transformPoint(c.center);
    const Quat q = n.rotation();
    st->object.setCollisionShape(st->shape.get());
    st->object.setCollisionFlags(st->object.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    st->object.setFriction(std::max(c.material.dynamicFriction, c.material.staticFriction));
    st->object.setWorldTransform(btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(at.x, at.y, at.z)));
    world.addCollisionObject(&st->object, btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    st->object.setActivationState(ISLAND_SLEEPING);
    statics.push_back(std::move(st));
  }
  // Every collider of the scene that is neither on a body, a trigger, a wheel nor the terrain.
  void addStatics(const Node& n) {
    for (const Collider* c : n.getComponents<Collider>())
      if (!c->isTrigger && !c->attachedRigidbody() && !dynamic_cast<const WheelCollider*>(c) &&
          !dynamic_cast<const TerrainCollider*>(c))
        addStatic(*c);
    for (const auto& child : n.children()) addStatics(*child);
  }

  // `statics`: with the scene's static colliders (false: the heightfield alone).
  BareWorld(TrackRide& ride, bool statics) {
    world.setForceUpdateAllAabbs(false);
    if (statics)
      for (const auto& root : ride.engine.scenes().activeScene()->roots()) addStatics(*root);
    const Heightfield& hf = ride.terrain();
    heights = hf.heights;
    const float lo = *std::min_element(heights.begin(), heights.end());
    const float hi = *std::max_element(heights.begin(), heights.end());
    terrain = std::make_unique<btHeightfieldTerrainShape>(hf.countX, hf.countZ, heights.data(), lo, hi, 1, false);
    terrain->setLocalScaling(btVector3(hf.cellX(), 1, hf.cellZ()));
    ground.setCollisionShape(terrain.get());
    ground.setWorldTransform(btTransform(
        btQuaternion::getIdentity(), btVector3(hf.origin.x + hf.sizeX / 2, (lo + hi) / 2, hf.origin.z + hf.sizeZ / 2)));
    world.addCollisionObject(&ground);
    compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.38f, 0) - com), &frameShape);
    btRigidBody::btRigidBodyConstructionInfo info(bs.mass, nullptr, &compound,
                                                  btVector3(bs.inertia.x, bs.inertia.y, bs.inertia.z));
    body = std::make_unique<btRigidBody>(info);
    body->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(body.get());
    world.setGravity(btVector3(0, -9.81f, 0));
    const Vec3 p = ride.engine.find("start")->position();
    const Quat q = ride.engine.find("start")->rotation();
    start = btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
    reset();
  }
  void reset() {
    btTransform t = start;
    t.setOrigin(t.getOrigin() + t.getBasis() * com);
    body->setWorldTransform(t);
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    compression[0] = compression[1] = omega[0] = omega[1] = 0;
  }
  // The riding drag (speed / 210 x airRes, speed / 20 + 7 per second) as damping for this step.
  void drag() {
    const float v = body->getLinearVelocity().length();
    const float d = v / 210 * bs.airRes, ad = v / 20 + 7;
    body->setDamping(1 - 1 / (1 + d * kDt), 1 - 1 / (1 + ad * kDt));
  }
  // Two suspension rays with a spring, a damper, wheel spin under the pedal's torque and a
  // grip-limited tyre force.
  void wheels(float motor) {
    const btTransform& t = body->getWorldTransform();
    const btVector3 up = t.getBasis().getColumn(1), fwd0 = t.getBasis().getColumn(2);
    const float len = bs.suspensionDistance + bs.wheelRadius;
    const float inertia = 0.5f * bs.wheelMass * bs.wheelRadius * bs.wheelRadius;
    for (int i = 0; i < 2; ++i) {
      const btVector3 centre = t * (btVector3(0, 0, i == 0 ? bs.wheelbase / 2 : -bs.wheelbase / 2) - com);
      const btVector3 to = centre - up * len;
      btCollisionWorld::ClosestRayResultCallback ray(centre, to);
      world.rayTest(centre, to, ray);
      const float torque = i == 1 ? motor : 0.0f;
      if (!ray.hasHit()) {
        compression[i] = 0;
        omega[i] = (omega[i] + kDt * torque / inertia) / (1 + kDt * bs.wheelDamping / inertia);
        continue;
      }
      const float x = std::clamp(len * (1 - ray.m_closestHitFraction), 0.0f, bs.suspensionDistance);
      const float load = std::max(
          0.0f, bs.spring * (x - bs.targetPosition * bs.suspensionDistance) + bs.damper * (x - compression[i]) / kDt);
      compression[i] = x;
      const btVector3 rel = ray.m_hitPointWorld - body->getCenterOfMassPosition();
      const btVector3 n = ray.m_hitNormalWorld;
      btVector3 fwd = (fwd0 - n * fwd0.dot(n)).normalized();
      const btVector3 side = n.cross(fwd);
      const btVector3 v = body->getVelocityInLocalPoint(rel);
      const float grip = load * bs.forwardStiffness;
      // The tyre pulls the contact towards rolling: the wheel's rim speed against the ground's.
      const float slip = omega[i] * bs.wheelRadius - v.dot(fwd);
      const float ff = std::clamp(slip * inertia / (bs.wheelRadius * bs.wheelRadius * kDt), -grip, grip);
      omega[i] += kDt * (torque - ff * bs.wheelRadius) / inertia;
      omega[i] /= 1 + kDt * bs.wheelDamping / inertia;
      const float fs =
          std::clamp(-v.dot(side) * bs.mass * 0.5f / kDt, -load * bs.sidewaysStiffness, load * bs.sidewaysStiffness);
      body->applyForce(up * load + side * fs + fwd * ff, rel);
    }
  }
};

template <bool Statics>
void bareSteps(benchmark::State& state) {
  TrackRide ride;  // for the track's heightfield, its static colliders and start
  BareWorld w(ride, Statics);
  const float motor = scenes::BicycleSettings{}.EngineTorque * 20;  // N m, the pedal held
  int k = 0;
  float speed = 0, up = 1;  // at the end of the last 5 s run
  for (auto _ : state) {
    w.drag();
    w.wheels(motor);
    w.world.stepSimulation(kDt, 0, kDt);
    if (++k == kResetSteps) {
      k = 0;
      speed = w.body->getLinearVelocity().length() * 3.6f;
      up = w.body->getWorldTransform().getBasis().getColumn(1).y();
      w.reset();
    }
  }
  benchmark::DoNotOptimize(w.body->getWorldTransform());
  state.counters["statics"] = double(w.statics.size());
  state.counters["steps/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["speed_kmh"] = speed;
  state.counters["up_y"] = up;
}

void BM_BareBulletStep(benchmark::State& state) { bareSteps<true>(state); }
void BM_BareTerrainOnlyStep(benchmark::State& state) { bareSteps<false>(state); }

BENCHMARK(BM_BareBulletStep);
BENCHMARK(BM_BareTerrainOnlyStep);
BENCHMARK(BM_BicycleStep);
BENCHMARK(BM_GameStep);

// Prints the two rates and their ratio after the table.
class Summary : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With --benchmark_repetitions the median stands for each; else the single run.
    for (const Run& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!(median || (r.run_type == Run::RT_Iteration && r.iterations > 0))) continue;
      if (r.run_type == Run::RT_Iteration && r.repetitions > 1) continue;
      double ns = r.GetAdjustedRealTime();  // per step, in the run's time unit (ns)
      const std::string name = r.run_name.function_name;
      if (name == "BM_BareBulletStep") bare_ = ns;
      if (name == "BM_BicycleStep") bike_ = ns;
      if (name == "BM_GameStep") game_ = ns;
      if (name == "BM_BareTerrainOnlyStep") terrainOnly_ = ns;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (bare_ > 0 && bike_ > 0)
      std::printf(
          "bare step %.0f ns (%.0f steps/s), bicycle step %.0f ns (%.0f steps/s), ratio %.2f "
          "(targets: >= 50000 steps/s, ratio <= 1.3)\n",
          bare_, 1e9 / bare_, bike_, 1e9 / bike_, bike_ / bare_);
    if (game_ > 0) std::printf("game step with the bicycle controller %.0f ns (%.0f steps/s)\n", game_, 1e9 / game_);
    if (terrainOnly_ > 0 && bare_ > 0)
      std::printf("the static colliders cost bare Bullet %.0f ns a step (%.0f ns with the heightfield alone)\n",
                  bare_ - terrainOnly_, terrainOnly_);
  }

 private:
  double bare_ = 0, bike_ = 0, game_ = 0, terrainOnly_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Summary reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
