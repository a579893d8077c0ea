#include "scenes/rider_poses.h"

#include <memory>

#include "platform/core/engine.h"
#include "platform/core/heightfield.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "riding/control_hub.h"
#include "riding/kelbo_test.h"
#include "scenes/bicycle.h"
#include "scenes/kit/look.h"
#include "scenes/mesh_parts.h"

namespace scenes {

using platform::Color;
using platform::Node;
using platform::Quat;
using platform::Vec3;

namespace {

// Holds the input record at the pose's values and, for the crash, requests the crash once
// the bicycle is up to speed. Runs after the bicycle's spawn has cleared the record.
class PoseDirector : public platform::Behaviour {
 public:
  RiderPose pose = RiderPose::Pedal;
  platform::Ref<riding::controlHub> hub;
  platform::Ref<riding::KelboTest> bike;

  void start() override {
    // Start rolling (the crash at 40 km/h); the others reach their speed by pedalling.
    if (!bike) return;
    if (auto* body = bike->node().getComponent<platform::RigidBody>()) {
      const float kmh = pose == RiderPose::Crash ? 40 : (pose == RiderPose::Rest ? 0 : 20);
      body->setVelocity(bike->node().forward() * (kmh / 3.6f));
    }
  }
  void update() override {
    const float t = float(time().time());
    if (!hub) return;
    hub->Vertical = 0;
    hub->Horizontal = 0;
    switch (pose) {
      case RiderPose::Pedal:
        hub->Vertical = 0.2f;
        break;
      case RiderPose::Lean:
        hub->Vertical = 0.2f;
        hub->Horizontal = 0.7f;
        break;
      case RiderPose::Stand:
        hub->Vertical = 1;
        break;
      case RiderPose::Rest:
        break;
      case RiderPose::Crash:
        hub->Vertical = 0.3f;
        if (t > 0.5f && bike && bike->test) bike->test->setLocalScale({0, 0, 1});
        break;
    }
  }
  const char* typeName() const override { return "PoseDirector"; }
};

// A camera beside its target (the bicycle, or the ragdoll's hips once there is one),
// looking at it square from the right (a negative offset.x: from the left).
class SideCamera : public platform::Behaviour {
 public:
  platform::Ref<Node> bike;
  Vec3 offset{3.4f, 1.1f, 0.4f};  // m, world, from the target

  void lateUpdate() override {
    Node* target = bike;
    if (Node* dolls = engine().find("char_ragDoll(Clone)"))
      if (Node* hips = dolls->find("Hips")) target = hips;
    if (!target) return;
    Vec3 aim = target->position() + Vec3{0, target == bike ? 0.75f : 0.0f, 0};
    // Side-on to the bicycle's heading (the target's without it), level with the world.
    Vec3 f = (bike ? bike.get() : target)->forward();
    f.y = 0;
    f = f.lengthSquared() > 1e-6f ? f.normalized() : Vec3::forward();
    const Vec3 right{f.z, 0, -f.x};
    const Vec3 eye = aim + right * offset.x + Vec3{0, offset.y, 0} + f * offset.z;
    node().setPosition(eye);
    node().setRotation(Quat::lookRotation(aim - eye));
  }
  const char* typeName() const override { return "SideCamera"; }
};

}  // namespace

void buildRiderPoses(platform::Scene& scene, RiderPose pose) {
  kit::applyWeather(scene, kit::Weather::Sunny);

  // A flat field 1.2 km long, the bicycle riding along +z from near its start.
  Node& ground = scene.createRoot("Terrain");
  ground.tag = "Terrain";
  auto field = std::make_shared<platform::Heightfield>();
  field->countX = 9;
  field->countZ = 97;
  field->sizeX = 80;
  field->sizeZ = 1200;
  field->origin = {-40, 0, -40};
  field->heights.assign(size_t(field->countX) * field->countZ, 0.0f);
  ground.addComponent<platform::TerrainCollider>().heightfield = field;
  Parts grass;
  grass.add(*platform::Mesh::terrain(*field), {});
  grass.attach(ground, "grass", kit::lit(kit::weatherLook(kit::Weather::Sunny).palette.grass, 0.02f));

  Node& game = scene.createRoot("gameScenario");
  auto& hub = game.addComponent<riding::controlHub>();

  Node& start = scene.createRoot("start");
  start.setPosition({0, 0.36f, 0});
  Node& bike = scene.createRoot("rigid_bike");
  bike.setPosition(start.position());
  riding::KelboTest& kelbo = buildBicycle(bike);
  wireBicycle(bike, game, {&start});
  if (Node* chase = bike.find("chase_camera")) {
    chase->tag = "Untagged";
    chase->setActive(false);
  }
  kelbo.cameraAgain = nullptr;

  auto& director = game.addComponent<PoseDirector>();
  director.pose = pose;
  director.hub = &hub;
  director.bike = &kelbo;

  Node& cam = scene.createRoot("Main Camera");
  cam.tag = "MainCamera";
  auto& camera = cam.addComponent<platform::Camera>();
  camera.fieldOfView = 40;
  camera.nearClipPlane = 0.1f;
  camera.farClipPlane = 500;
  auto& side = cam.addComponent<SideCamera>();
  side.bike = &bike;
  if (pose == RiderPose::Rest) side.offset = {-3.4f, 1.1f, 0.4f};  // from the left: the foot down
  if (pose == RiderPose::Crash) side.offset = {3.0f, 0.9f, 1.5f};
}

}  // namespace scenes
