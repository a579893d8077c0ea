#include "scenes/bicycle.h"

#include <array>
#include <cmath>
#include <memory>

#include "garage/rider_choice.h"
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
#include "scenes/bike_colours.h"
#include "scenes/chase_camera.h"
#include "scenes/kit/look.h"
#include "scenes/mesh_parts.h"
#include "scenes/ragdoll.h"
#include "scenes/rider.h"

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

std::shared_ptr<Material> lit(Color c, float gloss) { return kit::lit(c, gloss); }

// A ring about the x axis (a tyre, a rim): `major` m from the axle to the tube's centre,
// `minor` m tube radius; the tube's first corner `phase` radians from pointing outwards.
std::shared_ptr<Mesh> ringX(float major, float minor, int segments, int sides, float phase = 0) {
  auto m = std::make_shared<Mesh>();
  for (int i = 0; i <= segments; ++i) {
    const float a = 2 * platform::kPi * float(i) / float(segments);
    const Vec3 radial{0, std::cos(a), std::sin(a)};
    for (int j = 0; j <= sides; ++j) {
      const float b = 2 * platform::kPi * float(j) / float(sides) + phase;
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

struct Materials {
  std::shared_ptr<Material> frame, metal, silver, rubber, accent;
};

// A cylinder along y without its end faces, for ends that sit inside other parts.
std::shared_ptr<Mesh> openCylinder(float radius, float length, int segments) {
  auto m = Mesh::cylinder(radius, length, segments);
  std::vector<uint32_t> sides;
  for (size_t t = 0; t + 2 < m->indices.size(); t += 3)
    if (std::fabs(m->normals[m->indices[t]].y) < 0.5f)
      sides.insert(sides.end(), m->indices.begin() + long(t), m->indices.begin() + long(t) + 3);
  m->indices = std::move(sides);
  return m;
}

// A spoke: a 4 mm rod along y, three-sided (under a pixel across even in the garage, where a
// fourth side shows nothing more), open at its ends, which sit in the hub and the rim.
std::shared_ptr<Mesh> openSpoke(float length) { return openCylinder(0.0025f, length, 3); }

void buildWheel(Node& visual, const Materials& m, bool front) {
  // 24 segments round: a 0.61 m wheel seen from the chase camera is under 250 pixels across,
  // where a segment's chord lies within half a pixel of the circle.
  Parts tyre;
  tyre.add(*ringX(0.305f, 0.036f, 24, 6), {});
  tyre.attach(visual, "tyre", m.rubber);
  Parts rim;
  rim.add(*ringX(0.272f, 0.013f, 24, 4), {});
  // Segments round the small discs: within half a pixel of round at 200 pixels to the metre.
  rim.discX({}, 0.032f, 0.13f, 8);                // hub
  rim.discX({-0.045f, 0, 0}, 0.10f, 0.004f, 14);  // brake rotor, left side
  constexpr int kSpokes = 24;
  for (int i = 0; i < kSpokes; ++i) {
    // Spokes laced alternately to the two hub flanges, a little off radial.
    const float a = 2 * platform::kPi * float(i) / float(kSpokes);
    const float side = (i % 2 ? 1.0f : -1.0f) * 0.028f;
    const Vec3 hub{side, std::cos(a + 0.25f) * 0.03f, std::sin(a + 0.25f) * 0.03f};
    const Vec3 nipple{0, std::cos(a) * 0.265f, std::sin(a) * 0.265f};
    const Vec3 d = nipple - hub;
    rim.add(*openSpoke(d.length()), (hub + nipple) * 0.5f, Quat::fromToRotation(Vec3::up(), d));
  }
  rim.attach(visual, front ? "rim_front" : "rim_rear", m.silver);
}

void buildBicycleShadow(Node& frontVisual, Node& rearVisual, Node& frame, Node& crank, Node& forkLower, Node& handlebar,
                        const std::shared_ptr<Material>& material);

void buildBicycleLook(Node& root, Node& frontVisual, Node& rearVisual, Node& forkLower, Node& handlebar,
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
  // Segments round: the bicycle is about 200 pixels to the metre in the garage and 150 from
  // the chase camera, where eight sides keep a tube of 24 to 45 mm radius within half a
  // pixel of round, and six a stay, a crank arm or a part of 14 to 22 mm (the seat post,
  // shock body, bar, grips and stanchions; 0.6 pixel in the garage). A tube that ends in
  // the ball of a wider one's end (the top tube in the seat and head tubes, the down tube in
  // the head tube and the bottom bracket) is open there.
  constexpr int kTube = 8, kThin = 6;
  Node& frame = *root.find("frame");
  Parts tubes;
  tubes.tube(kSeatCluster, kHeadTop, 0.024f, kTube, Parts::kOpenEnds);       // top tube
  tubes.tube(kBottomBracket, kHeadBottom, 0.032f, kTube, Parts::kOpenEnds);  // down tube
  tubes.tube(kBottomBracket, kSeatCluster, 0.026f, kTube, Parts::kRoundB);   // seat tube
  tubes.tube(kHeadBottom, kHeadTop, 0.034f, kTube);                          // head tube
  for (float x : {-0.065f, 0.065f}) {
    const Vec3 dropout = kRearAxle + Vec3{x, 0, 0};
    tubes.tube(dropout, kBottomBracket + Vec3{x * 0.6f, 0.02f, -0.02f}, 0.017f, kThin);  // chain stay
    tubes.tube(dropout, kSeatCluster + Vec3{x * 0.4f, -0.10f, 0.02f}, 0.014f, kThin);    // seat stay
  }
  tubes.tube(kBottomBracket + Vec3{0, 0.02f, 0}, kBottomBracket + Vec3{0, -0.015f, 0}, 0.045f,
             kTube);  // bottom bracket shell
  tubes.attach(frame, "tubes", m.frame);

  Parts parts;
  parts.tube(kSeatCluster, kSeatCluster + Vec3{0, 0.15f, -0.06f}, 0.016f, kThin, Parts::kRoundB);  // seat post
  parts.tube({0, 0.28f, -0.19f}, {0, 0.40f, 0.03f}, 0.022f, kThin);      // shock body, in the spring
  parts.discX(kBottomBracket + Vec3{0.058f, 0, 0}, 0.088f, 0.006f, 14);  // chainring
  parts.discX(kBottomBracket, 0.018f, 0.17f, kThin);                     // crank axle
  parts.attach(frame, "parts", m.metal);
  // The cranks and pedals turn on their own node about the bottom bracket (the rider's
  // pedal stroke turns it); at angle 0 the right pedal is forward, the left back.
  Node& crank = frame.addChild("crank");
  crank.setLocalPosition(kBottomBracket);
  Parts arms;
  arms.origin = kBottomBracket;
  for (float side : {1.0f, -1.0f}) {
    const Vec3 arm0 = kBottomBracket + Vec3{side * 0.085f, 0, 0};
    const Vec3 arm1 = arm0 + Vec3{side * 0.01f, 0, side * kCrankLength};
    arms.tube(arm0, arm1, 0.014f, kThin);
    arms.add(*Mesh::box({0.10f, 0.022f, 0.095f}), arm1 + Vec3{side * 0.055f, 0, 0});
  }
  arms.attach(crank, "arms", m.metal);
  parts.tube(kRearAxle + Vec3{0.07f, 0, 0}, kRearAxle + Vec3{0.07f, 0.0f, 0.02f}, 0.03f,
             kTube);  // rear sprocket stack
  parts.attach(frame, "sprockets", m.metal);

  Parts spring;
  spring.tube({0, 0.30f, -0.15f}, {0, 0.37f, -0.02f}, 0.032f, kTube);
  spring.attach(frame, "shock_spring", m.accent);

  Parts saddle;
  saddle.add(*Mesh::capsule(0.065f, 0.27f, 10, 3), kSeatCluster + Vec3{0, 0.18f, -0.08f},
             Quat::angleAxis(90 - 6, Vec3::right()), {1.0f, 1.0f, 0.45f});
  saddle.attach(frame, "saddle", m.rubber);

  // The steering: bar, stem and the dual-crown fork's crowns and stanchions.
  Parts bar;
  bar.origin = kBar;
  // The bar's ends are in the grips: no end faces.
  bar.add(*openCylinder(0.016f, 2 * kGripX + 0.08f, kThin), kBar + Vec3{0, 0.02f, 0},
          Quat::angleAxis(90, Vec3{0, 0, 1}));
  bar.tube(kHeadTop + Vec3{0, 0.02f, 0}, kBar + Vec3{0, 0.01f, 0}, 0.022f, kTube);  // stem
  const Vec3 upperCrown = kHeadTop + Vec3{0, 0.015f, 0}, lowerCrown = kHeadBottom + kForkDown * 0.03f;
  bar.add(*Mesh::box({0.20f, 0.03f, 0.06f}), upperCrown);
  bar.add(*Mesh::box({0.21f, 0.04f, 0.07f}), lowerCrown);
  bar.attach(handlebar, "bar", m.metal);
  Parts stanchions;
  stanchions.origin = kBar;
  for (float x : {-0.075f, 0.075f})
    stanchions.tube(upperCrown + Vec3{x, 0, 0}, lowerCrown + Vec3{x, 0, 0} + kForkDown * 0.20f, 0.018f, kThin);
  stanchions.attach(handlebar, "stanchions", m.silver);
  Parts grips;
  grips.origin = kBar;
  for (float x : {-1.0f, 1.0f})
    grips.add(*Mesh::cylinder(0.019f, 0.11f, kThin), kBar + Vec3{x * (kGripX + 0.01f), 0.02f, 0},
              Quat::angleAxis(90, Vec3{0, 0, 1}));
  grips.attach(handlebar, "grips", m.rubber);

  // The lower legs ride with the suspension: in the lower fork's frame the axle sits 0.15 m
  // up and, as the wheel placement leans it back, about 0.045 m behind.
  Parts lowers;
  const Vec3 dropout{0, 0.15f, -0.045f};
  for (float x : {-0.075f, 0.075f})
    lowers.tube(dropout + Vec3{x, 0, 0}, dropout + Vec3{x, 0, 0} - kForkDown * 0.30f, 0.025f, kTube);
  lowers.add(*Mesh::box({0.17f, 0.03f, 0.04f}), dropout - kForkDown * 0.27f + Vec3{0, 0, 0.03f});  // arch
  lowers.attach(forkLower, "lowers", m.metal);

  buildBicycleShadow(frontVisual, rearVisual, frame, crank, forkLower, handlebar, m.metal);
}

// The bicycle's shadow, cast by coarse stand-ins on the nodes that move its parts (the parts
// themselves cast none): about 460 triangles against some 3,000. Each wheel is a ring of
// 10 three-sided segments spanning the tyre and the rim (the spokes are under a texel) with
// its brake rotor; tubes are square prisms, boxes stay boxes; the upper crown and the stem,
// between the bar, the head tube and the stanchions, add no shadow of their own.
void buildBicycleShadow(Node& frontVisual, Node& rearVisual, Node& frame, Node& crank, Node& forkLower, Node& handlebar,
                        const std::shared_ptr<Material>& material) {
  // The ring's flat outer face where the tyre's tread is (0.341 m from the axle), its inner
  // corner at the rim (0.27 m); the polygons stand out so that the widths match.
  const float tube = 0.036f * Parts::roundWidth(3), round = Parts::roundWidth(10);
  const float outer = 0.341f / round;
  for (Node* visual : {&frontVisual, &rearVisual}) {
    Parts wheel;
    wheel.add(*ringX(outer - 0.5f * tube, tube, 10, 3, platform::kPi / 3), {}, {}, {1, round, round});
    wheel.prism({-0.047f, 0, 0}, {-0.043f, 0, 0}, 0.10f, 6, Vec3::one(), 0);  // brake rotor
    wheel.attachShadow(*visual, material);
  }

  Parts body;
  body.prism(kSeatCluster, kHeadTop, 0.024f, 4);
  body.prism(kBottomBracket, kHeadBottom, 0.032f, 4);
  body.prism(kBottomBracket, kSeatCluster, 0.026f, 4);
  body.prism(kHeadBottom, kHeadTop, 0.034f, 4);
  for (float x : {-0.065f, 0.065f}) {
    const Vec3 dropout = kRearAxle + Vec3{x, 0, 0};
    body.prism(dropout, kBottomBracket + Vec3{x * 0.6f, 0.02f, -0.02f}, 0.017f, 4);
    body.prism(dropout, kSeatCluster + Vec3{x * 0.4f, -0.10f, 0.02f}, 0.014f, 4);
  }
  body.prism(kSeatCluster, kSeatCluster + Vec3{0, 0.15f, -0.06f}, 0.016f, 4);  // seat post
  body.prism({0, 0.28f, -0.19f}, {0, 0.40f, 0.03f}, 0.032f, 6);                // shock and spring
  body.prism(kBottomBracket + Vec3{0.055f, 0, 0}, kBottomBracket + Vec3{0.061f, 0, 0}, 0.088f, 6, Vec3::one(),
             0);  // chainring
  const Vec3 saddleAxis = Quat::angleAxis(90 - 6, Vec3::right()) * Vec3::up();
  const Vec3 saddle = kSeatCluster + Vec3{0, 0.18f, -0.08f};
  body.prism(saddle - saddleAxis * 0.07f, saddle + saddleAxis * 0.07f, 0.065f, 6, {1, 1, 0.45f});
  body.attachShadow(frame, material);

  Parts arms;
  arms.origin = kBottomBracket;
  for (float side : {1.0f, -1.0f}) {
    const Vec3 arm0 = kBottomBracket + Vec3{side * 0.085f, 0, 0};
    const Vec3 arm1 = arm0 + Vec3{side * 0.01f, 0, side * kCrankLength};
    arms.prism(arm0, arm1, 0.014f, 4);
    arms.add(*Mesh::box({0.10f, 0.022f, 0.095f}), arm1 + Vec3{side * 0.055f, 0, 0});  // pedal
  }
  arms.attachShadow(crank, material);

  Parts steering;
  steering.origin = kBar;
  const float barEnd = kGripX + 0.04f;
  steering.prism(kBar + Vec3{-barEnd, 0.02f, 0}, kBar + Vec3{barEnd, 0.02f, 0}, 0.019f, 4, Vec3::one(), 0);
  const Vec3 upperCrown = kHeadTop + Vec3{0, 0.015f, 0}, lowerCrown = kHeadBottom + kForkDown * 0.03f;
  steering.add(*Mesh::box({0.21f, 0.04f, 0.07f}), lowerCrown);
  for (float x : {-0.075f, 0.075f})
    steering.prism(upperCrown + Vec3{x, 0, 0}, lowerCrown + Vec3{x, 0, 0} + kForkDown * 0.20f, 0.018f, 4);
  steering.attachShadow(handlebar, material);

  Parts lowers;
  const Vec3 dropout{0, 0.15f, -0.045f};
  for (float x : {-0.075f, 0.075f})
    lowers.prism(dropout + Vec3{x, 0, 0}, dropout + Vec3{x, 0, 0} - kForkDown * 0.30f, 0.025f, 4);
  lowers.add(*Mesh::box({0.17f, 0.03f, 0.04f}), dropout - kForkDown * 0.27f + Vec3{0, 0, 0.03f});  // arch
  lowers.attachShadow(forkLower, material);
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

// The rider on the saddle: skeleton, body and animator, Logic_anim with its targets (hand
// goals on the bar, the look target ahead, the physics joint it copies, the node the
// ragdoll starts at) and the ragdoll template.
riding::Logic_anim& buildRiderOn(Node& root, Node& rider, Node& handlebar, platform::RigidBody& body,
                                 platform::WheelCollider& rearWheel, const BicycleLook& look) {
  RiderRig rig;
  rig.bottomBracket = kBottomBracket;
  rig.crankLength = kCrankLength;
  rig.grip = kBar + Vec3{kGripX, 0.02f, 0};
  rig.rearWheel = &rearWheel;
  rig.crank = root.find("frame/crank");
  // Every rider's set. A fixed rider is made in its own; the player's rider in the default
  // rider's, and the garage's dressers put on the one in use ("acilanAdam") when the scene
  // starts and when a ragdoll is made.
  std::vector<garage::RiderMaterial> wardrobe;
  std::vector<RiderMaterials> sets;
  for (int i = 0; i < kRiderCount; ++i) {
    sets.push_back(RiderMaterials::of(riderLook(i)));
    wardrobe.push_back({sets.back().slots()});
  }
  const bool player = look.rider < 0;
  const RiderMaterials& made = sets[size_t(player ? 0 : look.rider % kRiderCount)];
  buildRider(rider, rig, made);
  auto* animator = rider.getComponent<platform::Animator>();
  if (player) {
    auto& dress = rider.addComponent<garage::adamMat>();
    dress.mat = wardrobe;
    dress.Adam = {rider.find("root/Hips")};
  } else {
    wardrobe.clear();  // a fixed rider's ragdoll keeps its clothes
  }
  auto& logic = rider.addComponent<riding::Logic_anim>();

  Node& joint = root.addChild("fakeCharPhysJoint");
  Node& bikee = root.addChild("bikee");
  Node& camPoint = root.addChild("camPoint");
  camPoint.setLocalPosition({0, 1.2f, 12});  // the trail ahead, where a rider looks
  for (float side : {1.0f, -1.0f}) {
    const Vec3 grip = Vec3{side * rig.grip.x, rig.grip.y, rig.grip.z};
    Node& target = handlebar.addChild(side > 0 ? "IK_rightHandTarget" : "IK_leftHandTarget");
    target.setLocalPosition(wristOnGrip(grip, side) - kBar);
    target.setLocalRotation(gripRotation(side));
    (side > 0 ? logic.IK_rightHandTarget : logic.IK_leftHandTarget) = &target;
  }
  logic.fakeCharPhysJoint = &joint;
  logic.bikee = &bikee;
  logic.camPoint = &camPoint;
  logic.bikeRideOn = &root;
  logic.oldRagDoll = rider.find("root/Hips");
  logic.ragDoll = ragdollTemplate({made, wardrobe, rig, &body, animator});
  return logic;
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

  buildBicycleLook(root, frontVisual, *rear.child(0), forkLower, handlebar, look);
  if (look.rider < 0) {
    // The player's bicycle wears the colour in use from the garage: its colour arrow, without
    // arrows, price or buy button, puts it on the frame's material when the scene starts.
    if (Node* tubes = root.find("frame/tubes"))
      if (auto* r = tubes->getComponent<platform::MeshRenderer>()) {
        auto& paint = tubes->addComponent<garage::PisikletSec>();
        paint.col.assign(kBikeColours.begin(), kBikeColours.end());
        paint.mat = r->sharedMaterial();
      }
  }
  riding::Logic_anim& logic = buildRiderOn(root, rider, handlebar, body, rearWheel, look);

  setLayer(root, platform::layers::Bike);

  auto& k = root.addComponent<riding::KelboTest>();
  k.coll_frontWheel = &frontWheel;
  k.coll_rearWheel = &rearWheel;
  k.meshFrontWheel = &frontVisual;
  k.suspensionFront_down = &forkLower;
  k.steeringWheel = &handlebar;
  k.CoM = &com;
  k.test = &signal;
  // The body under "root/Hips" is what a crash hides, so it is what a respawn shows again.
  k.Driver = logic.oldRagDoll;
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

Material* bicycleFrameMaterial(Node& bike) {
  Node* tubes = bike.find("frame/tubes");
  auto* r = tubes ? tubes->getComponent<platform::MeshRenderer>() : nullptr;
  return r ? r->sharedMaterial().get() : nullptr;
}

void wireBicycle(Node& bike, Node& gameScenario, std::vector<Node*> checkpoints) {
  auto* k = bike.getComponent<riding::KelboTest>();
  if (!k) return;
  k->gameSenario = &gameScenario;
  k->cheacPoints.assign(checkpoints.begin(), checkpoints.end());
}

}  // namespace scenes
