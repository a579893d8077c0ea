#include "scenes/bicycle.h"

#include "platform/core/node.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "riding/kelbo_test.h"
#include "riding/logic_anim.h"

namespace scenes {

using platform::Node;
using platform::Vec3;

namespace {

platform::WheelCollider& addWheel(Node& n, const BicycleSettings& s) {
  auto& w = n.addComponent<platform::WheelCollider>();
  w.radius = s.wheelRadius;
  w.mass = s.wheelMass;
  w.wheelDampingRate = s.wheelDamping;
  w.suspensionDistance = s.suspensionDistance;
  w.suspensionSpring = {s.spring, s.damper, s.targetPosition};
  w.forwardFriction.stiffness = s.forwardStiffness;
  w.sidewaysFriction.stiffness = s.sidewaysStiffness;
  return w;
}

void setLayer(Node& n, int layer) {
  n.layer = layer;
  for (auto& c : n.children()) setLayer(*c, layer);
}

}  // namespace

riding::KelboTest& buildBicycle(Node& root, const BicycleSettings& s) {
  const float half = s.wheelbase / 2;

  auto& body = root.addComponent<platform::RigidBody>();
  body.mass = s.mass;
  body.setInertiaTensor(s.inertia);
  body.maxAngularVelocity = 20;
  // The frame: above the axles, so that the wheel rays never meet it.
  auto& frameBox = root.addComponent<platform::BoxCollider>();
  frameBox.center = {0, 0.38f, 0};
  frameBox.size = {0.2f, 0.5f, 1.3f};

  Node& front = root.addChild("coll_front_wheel");
  front.setLocalPosition({0, 0, half});
  auto& frontWheel = addWheel(front, s);
  Node& frontVisual = front.addChild("wheel_front");
  Node& forkLower = front.addChild("fork_lower");
  forkLower.setLocalPosition({0, -0.15f, 0});

  Node& rear = root.addChild("coll_rear_wheel");
  rear.setLocalPosition({0, 0, -half});
  auto& rearWheel = addWheel(rear, s);
  rear.addChild("wheel_rear");

  root.addChild("frame");
  Node& handlebar = root.addChild("handlebar");
  handlebar.setLocalPosition({0, 0.75f, half - 0.1f});
  Node& com = root.addChild("CoM");
  com.setLocalPosition({0, s.normalCoM, 0});
  Node& rider = root.addChild("rider");
  auto& logic = rider.addComponent<riding::Logic_anim>();
  Node& camera = root.addChild("chase_camera");
  camera.setLocalPosition({0, 1.8f, -4.5f});
  camera.setLocalEulerAngles({12, 0, 0});
  Node& signal = root.addChild("signal");
  signal.setLocalScale({0, 0, 0});

  setLayer(root, platform::layers::Bike);

  auto& k = root.addComponent<riding::KelboTest>();
  k.coll_frontWheel = &frontWheel;
  k.coll_rearWheel = &rearWheel;
  k.meshFrontWheel = &frontVisual;
  k.suspensionFront_down = &forkLower;
  k.steeringWheel = &handlebar;
  k.CoM = &com;
  k.test = &signal;
  k.Driver = &rider;
  k.cameraAgain = &camera;
  k.logic = &logic;
  k.normalCoM = s.normalCoM;
  k.CoMWhenCrahsed = s.CoMWhenCrahsed;
  k.crashAngle01 = s.crashAngle01;
  k.crashAngle02 = s.crashAngle02;
  k.EngineTorque = s.EngineTorque;
  k.airRes = s.airRes;
  return k;
}

platform::Template bicycleTemplate(const BicycleSettings& settings) {
  return platform::Template{"rigid_bike", [settings](Node& root) { buildBicycle(root, settings); }};
}

void wireBicycle(Node& bike, Node& gameScenario, std::vector<Node*> checkpoints) {
  auto* k = bike.getComponent<riding::KelboTest>();
  if (!k) return;
  k->gameSenario = &gameScenario;
  k->cheacPoints = std::move(checkpoints);
}

}  // namespace scenes
