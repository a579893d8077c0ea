#include "scenes/bicycle.h"

#include <array>
#include <cmath>
#include <memory>

#include "platform/core/node.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "riding/kelbo_test.h"
#include "riding/logic_anim.h"
#include "scenes/chase_camera.h"

namespace scenes {

using platform::Color;
using platform::Mat4;
using platform::Material;
using platform::Mesh;
using platform::Node;
using platform::Quat;
using platform::Vec3;

namespace {

// ---- the look ----
//
// The parts are modelled in the body's frame (origin at axle height, +z forward, metres)
// and merged per material and per moving node, so the whole bicycle with its rider costs
// about fifteen draws. The visual wheels sit about 0.02 m below their collider nodes under
// the rider's weight; the frame is drawn for that ride height.

constexpr Vec3 kRearAxle{0, -0.02f, -0.55f};
constexpr Vec3 kBottomBracket{0, 0.0f, -0.12f};
constexpr Vec3 kSeatCluster{0, 0.47f, -0.28f};
constexpr Vec3 kHeadTop{0, 0.57f, 0.245f};
constexpr Vec3 kHeadBottom{0, 0.43f, 0.30f};
constexpr Vec3 kBar{0, 0.66f, 0.29f};  // handlebar clamp: the steering node's origin
constexpr float kCrankLength = 0.17f;  // m
constexpr float kGripX = 0.35f;        // m from the centre line, a 0.78 m bar
// Down the steering axis (a 68 degree head angle).
const Vec3 kForkDown = (Vec3{0, -0.14f, 0.055f}).normalized();

std::shared_ptr<Material> lit(Color c, float gloss) {
  auto m = std::make_shared<Material>(platform::shaders::Standard, c);
  m->setFloat("_Glossiness", gloss);
  return m;
}

// Meshes merged into one, in the coordinates of the node that will draw it.
struct Parts {
  Mesh mesh;
  Vec3 origin{};  // subtracted from every part: the drawing node's position in body space

  void add(const Mesh& m, Vec3 at, Quat r = {}, Vec3 s = Vec3::one()) { mesh.append(m, Mat4::trs(at - origin, r, s)); }
  // A round tube from a to b (capsule ends hide the joints).
  void tube(Vec3 a, Vec3 b, float radius, int segments = 10) {
    const Vec3 d = b - a;
    const float len = d.length();
    if (len < 1e-4f) return;
    add(*Mesh::capsule(radius, len + 2 * radius, segments, 4), (a + b) * 0.5f, Quat::fromToRotation(Vec3::up(), d));
  }
  // A limb: like a tube, with the cross-section scaled (x, z) for flat shapes.
  void limb(Vec3 a, Vec3 b, float radius, Vec3 scale) {
    const Vec3 d = b - a;
    const float len = d.length();
    if (len < 1e-4f) return;
    add(*Mesh::capsule(radius, len + 2 * radius, 12, 4), (a + b) * 0.5f, Quat::fromToRotation(Vec3::up(), d),
        {scale.x, 1, scale.z});
  }
  // A disc about the x axis (wheel axles, the chainring).
  void discX(Vec3 at, float radius, float thickness, int segments = 24) {
    add(*Mesh::cylinder(radius, thickness, segments), at, Quat::angleAxis(90, Vec3{0, 0, 1}));
  }
  void attach(Node& parent, const char* name, std::shared_ptr<Material> material) {
    if (mesh.indices.empty()) return;
    Node& n = parent.addChild(name);
    n.addComponent<platform::MeshRenderer>(std::make_shared<Mesh>(std::move(mesh)), std::move(material));
    mesh = Mesh{};
  }
};

// A ring about the x axis (a tyre, a rim): `major` m from the axle to the tube's centre,
// `minor` m tube radius.
std::shared_ptr<Mesh> ringX(float major, float minor, int segments, int sides) {
  auto m = std::make_shared<Mesh>();
  for (int i = 0; i <= segments; ++i) {
    const float a = 2 * platform::kPi * float(i) / float(segments);
    const Vec3 radial{0, std::cos(a), std::sin(a)};
    for (int j = 0; j <= sides; ++j) {
      const float b = 2 * platform::kPi * float(j) / float(sides);
      const Vec3 n = radial * std::cos(b) + Vec3{std::sin(b), 0, 0};
      m->positions.push_back(radial * major + n * minor);
      m->normals.push_back(n);
      m->uvs.push_back({float(i) / float(segments), float(j) / float(sides)});
    }
  }
  const auto at = [&](int i, int j) { return uint32_t(i * (sides + 1) + j); };
  for (int i = 0; i < segments; ++i)
    for (int j = 0; j < sides; ++j) {
      uint32_t q[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
      for (auto [a, b, c] : {std::array<uint32_t, 3>{q[0], q[1], q[2]}, std::array<uint32_t, 3>{q[0], q[2], q[3]}}) {
        // Front faces wind counter-clockwise seen from the side the normal points to; in
        // these left-handed coordinates that is a cross product against the normal.
        const Vec3 face = cross(m->positions[b] - m->positions[a], m->positions[c] - m->positions[a]);
        if (dot(face, m->normals[a]) > 0) std::swap(b, c);
        m->indices.insert(m->indices.end(), {a, b, c});
      }
    }
  return m;
}

// Knee or elbow of a two-bone limb from `a` to `b` with bones of `length` each, bent
// towards `bend` (straight when the ends are too far apart).
Vec3 joint(Vec3 a, Vec3 b, float length, Vec3 bend) {
  const Vec3 d = b - a;
  const float half = d.length() * 0.5f;
  const Vec3 axis = d.normalized();
  Vec3 side = bend - axis * dot(bend, axis);
  side = side.normalized();
  const float out = half < length ? std::sqrt(length * length - half * half) : 0;
  return a + d * 0.5f + side * out;
}

struct Materials {
  std::shared_ptr<Material> frame, metal, silver, rubber, accent;
};

void buildWheel(Node& visual, const Materials& m, bool front) {
  Parts tyre;
  tyre.add(*ringX(0.305f, 0.036f, 32, 8), {});
  tyre.attach(visual, "tyre", m.rubber);
  Parts rim;
  rim.add(*ringX(0.272f, 0.013f, 32, 6), {});
  rim.discX({}, 0.032f, 0.13f, 12);               // hub
  rim.discX({-0.045f, 0, 0}, 0.10f, 0.004f, 20);  // brake rotor, left side
  constexpr int kSpokes = 24;
  for (int i = 0; i < kSpokes; ++i) {
    // Spokes laced alternately to the two hub flanges, a little off radial.
    const float a = 2 * platform::kPi * float(i) / float(kSpokes);
    const float side = (i % 2 ? 1.0f : -1.0f) * 0.028f;
    const Vec3 hub{side, std::cos(a + 0.25f) * 0.03f, std::sin(a + 0.25f) * 0.03f};
    const Vec3 nipple{0, std::cos(a) * 0.265f, std::sin(a) * 0.265f};
    const Vec3 d = nipple - hub;
    rim.add(*Mesh::box({0.004f, d.length(), 0.004f}), (hub + nipple) * 0.5f, Quat::fromToRotation(Vec3::up(), d));
  }
  rim.attach(visual, front ? "rim_front" : "rim_rear", m.silver);
}

void buildBicycleLook(Node& root, Node& frontVisual, Node& rearVisual, Node& forkLower, Node& handlebar, Node& rider,
                      const BicycleLook& look) {
  Materials m;
  m.frame = lit(look.frame, 0.7f);
  m.metal = lit(Color(0.10f, 0.10f, 0.11f), 0.5f);
  m.silver = lit(Color(0.72f, 0.73f, 0.76f), 0.85f);
  m.rubber = lit(Color(0.06f, 0.06f, 0.065f), 0.05f);
  m.accent = lit(Color(0.98f, 0.55f, 0.08f), 0.4f);

  buildWheel(frontVisual, m, true);
  buildWheel(rearVisual, m, false);

  // The frame: front triangle, swingarm, rear shock; crank, chainring and pedals.
  Node& frame = *root.find("frame");
  Parts tubes;
  tubes.tube(kSeatCluster, kHeadTop, 0.024f);        // top tube
  tubes.tube(kBottomBracket, kHeadBottom, 0.032f);   // down tube
  tubes.tube(kBottomBracket, kSeatCluster, 0.026f);  // seat tube
  tubes.tube(kHeadBottom, kHeadTop, 0.034f);         // head tube
  for (float x : {-0.065f, 0.065f}) {
    const Vec3 dropout = kRearAxle + Vec3{x, 0, 0};
    tubes.tube(dropout, kBottomBracket + Vec3{x * 0.6f, 0.02f, -0.02f}, 0.017f);  // chain stay
    tubes.tube(dropout, kSeatCluster + Vec3{x * 0.4f, -0.10f, 0.02f}, 0.014f);    // seat stay
  }
  tubes.tube(kBottomBracket + Vec3{0, 0.02f, 0}, kBottomBracket + Vec3{0, -0.015f, 0}, 0.045f);  // bottom bracket shell
  tubes.attach(frame, "tubes", m.frame);

  Parts parts;
  parts.tube(kSeatCluster, kSeatCluster + Vec3{0, 0.15f, -0.06f}, 0.016f);  // seat post
  parts.tube({0, 0.28f, -0.19f}, {0, 0.40f, 0.03f}, 0.022f);                // shock body
  parts.discX(kBottomBracket + Vec3{0.058f, 0, 0}, 0.088f, 0.006f, 28);     // chainring
  parts.discX(kBottomBracket, 0.018f, 0.17f, 10);                           // crank axle
  // Level cranks: the right pedal forward, the left back (a rider's resting stance).
  for (float side : {1.0f, -1.0f}) {
    const Vec3 arm0 = kBottomBracket + Vec3{side * 0.085f, 0, 0};
    const Vec3 arm1 = arm0 + Vec3{side * 0.01f, 0, side * kCrankLength};
    parts.tube(arm0, arm1, 0.014f);
    parts.add(*Mesh::box({0.10f, 0.022f, 0.095f}), arm1 + Vec3{side * 0.055f, 0, 0});
  }
  parts.tube(kRearAxle + Vec3{0.07f, 0, 0}, kRearAxle + Vec3{0.07f, 0.0f, 0.02f}, 0.03f);  // rear sprocket stack
  parts.attach(frame, "parts", m.metal);

  Parts spring;
  spring.tube({0, 0.30f, -0.15f}, {0, 0.37f, -0.02f}, 0.032f);
  spring.attach(frame, "shock_spring", m.accent);

  Parts saddle;
  saddle.add(*Mesh::capsule(0.065f, 0.27f, 12, 4), kSeatCluster + Vec3{0, 0.18f, -0.08f},
             Quat::angleAxis(90 - 6, Vec3::right()), {1.0f, 1.0f, 0.45f});
  saddle.attach(frame, "saddle", m.rubber);

  // The steering: bar, stem and the dual-crown fork's crowns and stanchions.
  Parts bar;
  bar.origin = kBar;
  bar.add(*Mesh::cylinder(0.016f, 2 * kGripX + 0.08f, 10), kBar + Vec3{0, 0.02f, 0},
          Quat::angleAxis(90, Vec3{0, 0, 1}));
  bar.tube(kHeadTop + Vec3{0, 0.02f, 0}, kBar + Vec3{0, 0.01f, 0}, 0.022f);  // stem
  const Vec3 upperCrown = kHeadTop + Vec3{0, 0.015f, 0}, lowerCrown = kHeadBottom + kForkDown * 0.03f;
  bar.add(*Mesh::box({0.20f, 0.03f, 0.06f}), upperCrown);
  bar.add(*Mesh::box({0.21f, 0.04f, 0.07f}), lowerCrown);
  bar.attach(handlebar, "bar", m.metal);
  Parts stanchions;
  stanchions.origin = kBar;
  for (float x : {-0.075f, 0.075f})
    stanchions.tube(upperCrown + Vec3{x, 0, 0}, lowerCrown + Vec3{x, 0, 0} + kForkDown * 0.20f, 0.018f);
  stanchions.attach(handlebar, "stanchions", m.silver);
  Parts grips;
  grips.origin = kBar;
  for (float x : {-1.0f, 1.0f})
    grips.add(*Mesh::cylinder(0.019f, 0.11f, 10), kBar + Vec3{x * (kGripX + 0.01f), 0.02f, 0},
              Quat::angleAxis(90, Vec3{0, 0, 1}));
  grips.attach(handlebar, "grips", m.rubber);

  // The lower legs ride with the suspension: in the lower fork's frame the axle sits 0.15 m
  // up and, as the wheel placement leans it back, about 0.045 m behind.
  Parts lowers;
  const Vec3 dropout{0, 0.15f, -0.045f};
  for (float x : {-0.075f, 0.075f})
    lowers.tube(dropout + Vec3{x, 0, 0}, dropout + Vec3{x, 0, 0} - kForkDown * 0.30f, 0.025f);
  lowers.add(*Mesh::box({0.17f, 0.03f, 0.04f}), dropout - kForkDown * 0.27f + Vec3{0, 0, 0.03f});  // arch
  lowers.attach(forkLower, "lowers", m.metal);

  // A seated rider in the attack position until the animated rider arrives: hands on the
  // grips, feet on the level pedals, full-face helmet.
  const Vec3 hips{0, 0.72f, -0.31f}, shoulders{0, 1.12f, -0.01f}, head{0, 1.33f, 0.06f};
  Parts jersey;
  jersey.limb(hips + Vec3{0, 0.04f, 0}, shoulders - Vec3{0, 0.03f, 0}, 0.13f, {1.35f, 1, 0.85f});
  for (float side : {-1.0f, 1.0f}) {
    const Vec3 shoulder = shoulders + Vec3{side * 0.19f, -0.03f, 0};
    const Vec3 hand = kBar + Vec3{side * kGripX, 0.02f, 0};
    const Vec3 elbow = joint(shoulder, hand, 0.30f, {side, -0.2f, -0.5f});
    jersey.limb(shoulder, elbow, 0.05f, {1, 1, 1});
    jersey.limb(elbow, hand, 0.042f, {1, 1, 1});
  }
  jersey.attach(rider, "jersey", lit(look.jersey, 0.15f));
  Parts pants;
  Parts dark;
  for (float side : {-1.0f, 1.0f}) {
    const Vec3 hip = hips + Vec3{side * 0.10f, 0, 0};
    const Vec3 pedal = kBottomBracket + Vec3{side * 0.15f, 0, side * kCrankLength};
    const Vec3 ankle = pedal + Vec3{0, 0.08f, -0.03f};
    const Vec3 knee = joint(hip, ankle, 0.43f, {side * 0.25f, 0.4f, 1});
    pants.limb(hip, knee, 0.075f, {1, 1, 1});
    pants.limb(knee, ankle, 0.055f, {1, 1, 1});
    dark.add(*Mesh::box({0.10f, 0.07f, 0.26f}), pedal + Vec3{0, 0.045f, 0.02f});   // shoe
    dark.add(*Mesh::sphere(0.045f, 10, 6), kBar + Vec3{side * kGripX, 0.02f, 0});  // glove
  }
  pants.attach(rider, "pants", lit(Color(0.14f, 0.15f, 0.17f), 0.1f));
  dark.add(*Mesh::box({0.17f, 0.065f, 0.05f}), head + Vec3{0, 0.0f, 0.125f});  // goggles
  dark.attach(rider, "gear", lit(Color(0.05f, 0.05f, 0.06f), 0.6f));
  Parts helmet;
  helmet.add(*Mesh::sphere(0.135f, 18, 12), head, {}, {0.95f, 1, 1.08f});
  helmet.add(*Mesh::box({0.15f, 0.07f, 0.09f}), head + Vec3{0, -0.10f, 0.10f},
             Quat::angleAxis(-20, Vec3::right()));  // chin guard
  helmet.add(*Mesh::box({0.20f, 0.02f, 0.10f}), head + Vec3{0, 0.10f, 0.13f},
             Quat::angleAxis(-12, Vec3::right()));  // peak
  helmet.attach(rider, "helmet", lit(look.helmet, 0.6f));
}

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

riding::KelboTest& buildBicycle(Node& root, const BicycleSettings& s, const BicycleLook& look) {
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
  handlebar.setLocalPosition(kBar);
  Node& com = root.addChild("CoM");
  com.setLocalPosition({0, s.normalCoM, 0});
  Node& rider = root.addChild("rider");
  auto& logic = rider.addComponent<riding::Logic_anim>();
  Node& camera = root.addChild("chase_camera");
  camera.setLocalPosition({0, 1.8f, -4.5f});
  camera.setLocalEulerAngles({12, 0, 0});
  camera.tag = "MainCamera";
  auto& lens = camera.addComponent<platform::Camera>();
  lens.fieldOfView = 62;
  lens.nearClipPlane = 0.1f;
  lens.farClipPlane = 900;
  camera.addComponent<ChaseCamera>().target = &root;
  Node& signal = root.addChild("signal");
  signal.setLocalScale({0, 0, 0});

  buildBicycleLook(root, frontVisual, *rear.child(0), forkLower, handlebar, rider, look);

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

platform::Template bicycleTemplate(const BicycleSettings& settings, const BicycleLook& look) {
  return platform::Template{"rigid_bike", [settings, look](Node& root) { buildBicycle(root, settings, look); }};
}

Material* bicycleFrameMaterial(Node& bike) {
  Node* tubes = bike.find("frame/tubes");
  auto* r = tubes ? tubes->getComponent<platform::MeshRenderer>() : nullptr;
  return r ? r->sharedMaterial().get() : nullptr;
}

void wireBicycle(Node& bike, Node& gameScenario, std::vector<Node*> checkpoints) {
  auto* k = bike.getComponent<riding::KelboTest>();
  if (!k) return;
  k->gameSenario = &gameScenario;
  k->cheacPoints = std::move(checkpoints);
}

}  // namespace scenes
