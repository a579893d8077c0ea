#include "scenes/rider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/mesh.h"
#include "scenes/kit/look.h"
#include "scenes/mesh_parts.h"

namespace scenes {

using platform::Color;
using platform::HumanBone;
using platform::Mesh;
using platform::Node;
using platform::Pose;
using platform::Quat;
using platform::Vec3;
namespace mathf = platform::mathf;

namespace {

// ---- the body's measures (a tall downhill rider, about 1.9 m) ----
constexpr float kThigh = 0.48f, kShin = 0.47f;        // hip to knee, knee to ankle
constexpr float kUpperArm = 0.32f, kForearm = 0.27f;  // shoulder to elbow, elbow to wrist
constexpr float kHipX = 0.095f, kHipDrop = 0.07f;     // hip joints from the hips bone
constexpr float kShoulderX = 0.185f, kShoulderUp = 0.20f;
constexpr float kSpine = 0.10f, kChest = 0.18f, kNeck = 0.23f, kHeadUp = 0.09f;
// The legs never reach further than this share of their length (a straight knee would
// leave the foot's place undefined).
constexpr float kMaxLegReach = 0.97f * (kThigh + kShin);

Vec3 sideX(Vec3 v, float side) { return {v.x * side, v.y, v.z}; }

// Rotation whose -y (a limb's bind direction) is `down` and whose +z (the limb's front)
// is as near `front` as possible.
Quat aimDown(Vec3 down, Vec3 front) {
  const Vec3 d = down.normalized();
  Vec3 f = front - d * dot(front, d);
  if (f.lengthSquared() < 1e-8f) f = std::fabs(d.z) < 0.9f ? Vec3{0, 0, 1} - d * d.z : Vec3{1, 0, 0} - d * d.x;
  return Quat::lookRotation(f.normalized(), -d);
}

// The middle joint of a two-segment limb from a to b, bent towards `bend`.
Vec3 middleJoint(Vec3 a, Vec3 b, float lenA, float lenB, Vec3 bend) {
  const Vec3 d = b - a;
  const float dist = std::clamp(d.length(), 1e-4f, (lenA + lenB) * 0.9999f);
  const Vec3 axis = d.normalized();
  Vec3 side = bend - axis * dot(bend, axis);
  side = side.lengthSquared() > 1e-10f ? side.normalized() : Vec3{0, 0, 1};
  const float x = (lenA * lenA + dist * dist - lenB * lenB) / (2 * dist);
  const float h = std::sqrt(std::max(0.0f, lenA * lenA - x * x));
  return a + axis * x + side * h;
}

Quat pitchRoll(float pitch, float roll) {
  // Pitch tips +y towards +z; a positive roll leans the body to the right (+x).
  return Quat::angleAxis(-roll, Vec3::forward()) * Quat::angleAxis(pitch, Vec3::right());
}

// What a pose asks of the body, in the rider's frame.
struct Targets {
  Vec3 hips;
  float pitch = 40;  // degrees the torso leans forward from upright
  float roll = 0;    // degrees the body leans right
  float headPitch = 6;
  Vec3 ankle[2];  // 0 left, 1 right
  Vec3 wrist[2];
  Vec3 kneeBend[2];  // where the knees point
  Quat footTurn[2];
};

Pose solve(Targets t) {
  std::array<Quat, platform::kHumanBoneCount> world{};
  auto W = [&](HumanBone b) -> Quat& { return world[size_t(b)]; };
  W(HumanBone::Hips) = pitchRoll(t.pitch * 0.7f, t.roll * 0.6f);
  W(HumanBone::Spine) = pitchRoll(t.pitch * 0.88f, t.roll * 0.85f);
  W(HumanBone::Chest) = pitchRoll(t.pitch, t.roll);
  W(HumanBone::Neck) = pitchRoll(t.pitch * 0.45f, t.roll * 0.5f);
  W(HumanBone::Head) = pitchRoll(t.headPitch, t.roll * 0.25f);

  // Keep both feet within reach: the hips come down towards a foot that is too far.
  for (int i = 0; i < 2; ++i) {
    const float side = i ? 1.0f : -1.0f;
    const Vec3 hip = t.hips + W(HumanBone::Hips) * Vec3{side * kHipX, -kHipDrop, 0};
    const Vec3 d = t.ankle[i] - hip;
    const float len = d.length();
    if (len > kMaxLegReach) t.hips += d * ((len - kMaxLegReach) / len);
  }

  const Vec3 spine = t.hips + W(HumanBone::Hips) * Vec3{0, kSpine, 0};
  const Vec3 chest = spine + W(HumanBone::Spine) * Vec3{0, kChest, 0};
  static constexpr HumanBone kArm[2][3] = {{HumanBone::LeftUpperArm, HumanBone::LeftForearm, HumanBone::LeftHand},
                                           {HumanBone::RightUpperArm, HumanBone::RightForearm, HumanBone::RightHand}};
  static constexpr HumanBone kLeg[2][3] = {{HumanBone::LeftThigh, HumanBone::LeftShin, HumanBone::LeftFoot},
                                           {HumanBone::RightThigh, HumanBone::RightShin, HumanBone::RightFoot}};
  for (int i = 0; i < 2; ++i) {
    const float side = i ? 1.0f : -1.0f;
    // Arms: elbows out, down and a little back, the crease of the elbow facing in.
    const Vec3 shoulder = chest + W(HumanBone::Chest) * Vec3{side * kShoulderX, kShoulderUp, 0};
    const Vec3 elbowOut{side * 0.75f, -0.55f, -0.25f};
    const Vec3 elbow = middleJoint(shoulder, t.wrist[i], kUpperArm, kForearm, elbowOut);
    W(kArm[i][0]) = aimDown(elbow - shoulder, -elbowOut);
    W(kArm[i][1]) = aimDown(t.wrist[i] - elbow, -elbowOut);
    W(kArm[i][2]) = gripRotation(side);
    // Legs.
    const Vec3 hip = t.hips + W(HumanBone::Hips) * Vec3{side * kHipX, -kHipDrop, 0};
    const Vec3 knee = middleJoint(hip, t.ankle[i], kThigh, kShin, t.kneeBend[i]);
    W(kLeg[i][0]) = aimDown(knee - hip, t.kneeBend[i]);
    W(kLeg[i][1]) = aimDown(t.ankle[i] - knee, t.kneeBend[i]);
    W(kLeg[i][2]) = t.footTurn[i];
  }

  Pose p;
  p.hipsPosition = t.hips;
  for (int b = 0; b < platform::kHumanBoneCount; ++b) {
    const HumanBone bone = HumanBone(b);
    const Quat parent = bone == HumanBone::Hips ? Quat{} : world[size_t(platform::boneParent(bone))];
    p.rotations[size_t(b)] = (parent.inverse() * world[size_t(b)]).normalized();
  }
  return p;
}

// ---- the looks ----

constexpr RiderLook kLooks[kRiderCount] = {
    // 0: blue jersey with orange trim, yellow helmet.
    {Color(0.12f, 0.36f, 0.72f), Color(0.98f, 0.55f, 0.08f), Color(0.14f, 0.15f, 0.17f), Color(0.08f, 0.08f, 0.09f),
     Color(0.95f, 0.78f, 0.10f), Color(0.10f, 0.10f, 0.12f), Color(0.86f, 0.66f, 0.52f), Color(0.10f, 0.10f, 0.11f),
     Color(0.20f, 0.20f, 0.22f)},
    // 1: red and white, white helmet.
    {Color(0.78f, 0.12f, 0.12f), Color(0.95f, 0.95f, 0.95f), Color(0.22f, 0.22f, 0.25f), Color(0.10f, 0.10f, 0.10f),
     Color(0.94f, 0.94f, 0.92f), Color(0.78f, 0.12f, 0.12f), Color(0.62f, 0.44f, 0.32f), Color(0.85f, 0.85f, 0.85f),
     Color(0.08f, 0.08f, 0.08f)},
    // 2: green and black, black helmet with green trim.
    {Color(0.16f, 0.55f, 0.28f), Color(0.06f, 0.06f, 0.07f), Color(0.30f, 0.27f, 0.20f), Color(0.12f, 0.12f, 0.12f),
     Color(0.08f, 0.08f, 0.09f), Color(0.16f, 0.65f, 0.30f), Color(0.42f, 0.30f, 0.22f), Color(0.16f, 0.55f, 0.28f),
     Color(0.55f, 0.30f, 0.12f)},
    // 3: purple with white trim, white helmet with purple trim; dark skin, white gloves.
    {Color(0.42f, 0.16f, 0.62f), Color(0.96f, 0.96f, 0.96f), Color(0.10f, 0.10f, 0.14f), Color(0.88f, 0.88f, 0.90f),
     Color(0.96f, 0.96f, 0.96f), Color(0.42f, 0.16f, 0.62f), Color(0.30f, 0.19f, 0.12f), Color(0.92f, 0.92f, 0.92f),
     Color(0.92f, 0.92f, 0.92f)},
    // 4: orange and black, matt black helmet with orange trim; pale skin.
    {Color(0.98f, 0.46f, 0.06f), Color(0.05f, 0.05f, 0.06f), Color(0.05f, 0.05f, 0.06f), Color(0.98f, 0.46f, 0.06f),
     Color(0.06f, 0.06f, 0.07f), Color(0.98f, 0.46f, 0.06f), Color(0.95f, 0.80f, 0.70f), Color(0.98f, 0.46f, 0.06f),
     Color(0.06f, 0.06f, 0.07f)},
    // 5: teal with pink trim, pink helmet; sand-coloured shorts, olive skin.
    {Color(0.05f, 0.58f, 0.60f), Color(0.95f, 0.36f, 0.62f), Color(0.72f, 0.62f, 0.44f), Color(0.30f, 0.30f, 0.32f),
     Color(0.95f, 0.36f, 0.62f), Color(0.05f, 0.58f, 0.60f), Color(0.72f, 0.53f, 0.38f), Color(0.05f, 0.58f, 0.60f),
     Color(0.40f, 0.22f, 0.10f)},
};

}  // namespace

const RiderLook& riderLook(int index) { return kLooks[((index % kRiderCount) + kRiderCount) % kRiderCount]; }

RiderMaterials RiderMaterials::of(const RiderLook& l) {
  RiderMaterials m;
  m.jersey = kit::lit(l.jersey, 0.15f);
  m.jerseyTrim = kit::lit(l.jerseyTrim, 0.2f);
  m.shorts = kit::lit(l.shorts, 0.08f);
  m.pads = kit::lit(l.pads, 0.3f);
  m.helmet = kit::lit(l.helmet, 0.65f);
  m.helmetTrim = kit::lit(l.helmetTrim, 0.5f);
  m.skin = kit::lit(l.skin, 0.2f);
  m.gloves = kit::lit(l.gloves, 0.1f);
  m.shoes = kit::lit(l.shoes, 0.15f);
  m.visor = kit::lit(Color(0.04f, 0.05f, 0.07f), 0.9f);
  return m;
}

std::vector<std::shared_ptr<platform::Material>> RiderMaterials::slots() const {
  return {jersey, jerseyTrim, shorts, pads, helmet, helmetTrim, skin, gloves, shoes, visor};
}

Vec3 wristOnGrip(Vec3 grip, float side) { return grip + gripRotation(side) * Vec3{0, 0.075f, 0}; }

Quat gripRotation(float side) {
  // Fingers (the hand's -y) forward and a little down, thumb side (+z) inwards, palm down.
  return aimDown(Vec3{0, -0.35f, 1}, Vec3{-side, 0, 0});
}

Vec3 boneOffset(HumanBone b) {
  switch (b) {
    case HumanBone::Hips:
      return {0, kThigh + kShin + kHipDrop + 0.08f, 0};
    case HumanBone::Spine:
      return {0, kSpine, 0};
    case HumanBone::Chest:
      return {0, kChest, 0};
    case HumanBone::Neck:
      return {0, kNeck, 0};
    case HumanBone::Head:
      return {0, kHeadUp, 0};
    case HumanBone::LeftUpperArm:
      return {-kShoulderX, kShoulderUp, 0};
    case HumanBone::RightUpperArm:
      return {kShoulderX, kShoulderUp, 0};
    case HumanBone::LeftForearm:
    case HumanBone::RightForearm:
      return {0, -kUpperArm, 0};
    case HumanBone::LeftHand:
    case HumanBone::RightHand:
      return {0, -kForearm, 0};
    case HumanBone::LeftThigh:
      return {-kHipX, -kHipDrop, 0};
    case HumanBone::RightThigh:
      return {kHipX, -kHipDrop, 0};
    case HumanBone::LeftShin:
    case HumanBone::RightShin:
      return {0, -kThigh, 0};
    case HumanBone::LeftFoot:
    case HumanBone::RightFoot:
      return {0, -kShin, 0};
  }
  return {};
}

std::array<BoneFrame, platform::kHumanBoneCount> boneFrames(const Pose& pose) {
  std::array<BoneFrame, platform::kHumanBoneCount> f{};
  // Parents come before their children in the bone order.
  for (int b = 0; b < platform::kHumanBoneCount; ++b) {
    const HumanBone bone = HumanBone(b);
    if (bone == HumanBone::Hips) {
      f[0] = {pose.hipsPosition, pose[bone]};
      continue;
    }
    const BoneFrame& p = f[size_t(platform::boneParent(bone))];
    f[size_t(b)] = {p.position + p.rotation * boneOffset(bone), (p.rotation * pose[bone]).normalized()};
  }
  return f;
}

void addBoneParts(Node& bone, HumanBone b, const RiderMaterials& m) {
  // Segments round a limb: the torso keeps twelve; from the chase camera (about 150 pixels
  // to the metre) and in the garage (200), ten keep a shoulder or a thigh of 70 to 80 mm
  // radius, and eight an arm, a shin, a hand or a foot of 40 to 60 mm, within a pixel of
  // round; the thumb takes six.
  constexpr int kLimb = 10, kSmall = 8, kThumb = 6;
  // `shadow` is what casts the bone's shadow: a few prisms over the rounded parts (about 350
  // triangles for the whole rider against some 2,500 in its parts).
  Parts main, trim, shadow;
  switch (b) {
    case HumanBone::Hips:
      // Baggy shorts round the pelvis.
      main.limb({-0.13f, -0.03f, -0.01f}, {0.13f, -0.03f, -0.01f}, 0.115f, {1, 1, 0.85f}, kLimb);
      main.attach(bone, "shorts", m.shorts);
      shadow.prism({-0.13f, -0.03f, -0.01f}, {0.13f, -0.03f, -0.01f}, 0.115f, 6, {1, 1, 0.85f});
      break;
    case HumanBone::Spine:
      main.limb({0, 0.02f, 0}, {0, 0.16f, 0}, 0.13f, {1.22f, 1, 0.8f});
      main.attach(bone, "jersey", m.jersey);
      shadow.prism({0, 0.02f, 0}, {0, 0.16f, 0}, 0.13f, 6, {1.22f, 1, 0.8f});
      break;
    case HumanBone::Chest:
      main.limb({0, 0.0f, 0}, {0, 0.17f, -0.005f}, 0.145f, {1.28f, 1, 0.78f});
      main.limb({-0.16f, 0.19f, 0}, {0.16f, 0.19f, 0}, 0.068f, {1, 1, 1}, kLimb);  // shoulders
      main.attach(bone, "jersey", m.jersey);
      // A stripe across the chest and the collar.
      trim.limb({-0.15f, 0.11f, 0.095f}, {0.15f, 0.11f, 0.095f}, 0.025f, {1, 1, 0.6f}, kSmall);
      trim.limb({-0.05f, 0.22f, 0}, {0.05f, 0.22f, 0}, 0.05f, {1, 0.6f, 1}, kSmall);
      trim.attach(bone, "stripe", m.jerseyTrim);
      shadow.prism({0, 0.0f, 0}, {0, 0.17f, -0.005f}, 0.145f, 6, {1.28f, 1, 0.78f});
      shadow.prism({-0.16f, 0.19f, 0}, {0.16f, 0.19f, 0}, 0.068f, 4);
      break;
    case HumanBone::Neck:
      main.tube({0, 0.0f, 0}, {0, 0.09f, 0.005f}, 0.048f, kSmall);
      main.attach(bone, "neck", m.skin);
      // No shadow of its own: between the chest's and the helmet's it shows a gap of about
      // a centimetre, under a texel.
      break;
    case HumanBone::Head: {
      // Full-face helmet: the shell, a dark chin guard and peak, goggles in the face opening.
      // 16 segments round: from the chase camera the shell is 30 to 50 pixels across, where a
      // segment lies within half a pixel of the sphere (the helmet is drawn twice, view and
      // shadow, in every frame).
      main.add(*Mesh::sphere(0.138f, 16, 10), {0, 0.125f, -0.005f}, {}, {0.94f, 1.0f, 1.1f});
      main.attach(bone, "helmet", m.helmet);
      trim.limb({-0.08f, 0.01f, 0.085f}, {0.08f, 0.01f, 0.085f}, 0.048f, {1, 0.85f, 0.8f}, kLimb);  // chin guard
      // The peak is a flattened ball: four rings from pole to pole show its thin edge.
      trim.add(*Mesh::sphere(0.1f, 12, 4), {0, 0.225f, 0.12f}, Quat::angleAxis(-12, Vec3::right()),
               {0.95f, 0.16f, 0.75f});  // peak
      trim.attach(bone, "helmet_trim", m.helmetTrim);
      Parts visor;
      visor.limb({-0.07f, 0.125f, 0.142f}, {0.07f, 0.125f, 0.142f}, 0.038f, {1, 0.85f, 0.5f}, kLimb);
      visor.attach(bone, "goggles", m.visor);
      // The shell as a 6 x 4 ball, the chin guard and the peak, which stand out of it (the
      // goggles stand out by less than a texel).
      shadow.add(*Mesh::sphere(0.138f, 6, 4), {0, 0.125f, -0.005f}, {},
                 {0.94f * Parts::roundWidth(6), 1.0f, 1.1f * Parts::roundWidth(6)});
      shadow.prism({-0.08f, 0.01f, 0.085f}, {0.08f, 0.01f, 0.085f}, 0.048f, 4, {1, 1, 0.8f});
      shadow.prism({0, 0.21f, 0.12f}, {0, 0.24f, 0.12f}, 0.095f, 6, {1, 1, 0.75f}, 0);
      break;
    }
    case HumanBone::LeftUpperArm:
    case HumanBone::RightUpperArm:
      main.limb({0, -0.02f, 0}, {0, -kUpperArm + 0.03f, 0}, 0.058f, {1, 1, 1}, kSmall);
      main.attach(bone, "sleeve", m.jersey);
      shadow.prism({0, -0.02f, 0}, {0, -kUpperArm + 0.03f, 0}, 0.058f, 5);
      break;
    case HumanBone::LeftForearm:
    case HumanBone::RightForearm:
      main.limb({0, -0.01f, 0}, {0, -kForearm + 0.04f, 0}, 0.046f, {1, 1, 1}, kSmall);
      main.attach(bone, "sleeve", m.jersey);
      trim.limb({0, -kForearm + 0.035f, 0}, {0, -kForearm + 0.005f, 0}, 0.042f, {1, 1, 1}, kSmall);
      trim.attach(bone, "cuff", m.jerseyTrim);
      shadow.prism({0, -0.01f, 0}, {0, -kForearm + 0.005f, 0}, 0.046f, 5);
      break;
    case HumanBone::LeftHand:
    case HumanBone::RightHand:
      // A gloved hand: the palm flattened across the thumb-little-finger line, the thumb
      // on its inner side.
      main.limb({0, -0.01f, 0}, {0, -0.095f, 0}, 0.04f, {0.6f, 1, 1.15f}, kSmall);
      main.limb({0, -0.02f, 0.035f}, {0, -0.07f, 0.05f}, 0.017f, {1, 1, 1}, kThumb);  // thumb
      main.attach(bone, "glove", m.gloves);
      shadow.prism({0, -0.01f, 0.005f}, {0, -0.095f, 0.01f}, 0.04f, 4, {0.6f, 1, 1.3f});
      break;
    case HumanBone::LeftThigh:
    case HumanBone::RightThigh:
      main.limb({0, 0.0f, 0}, {0, -kThigh + 0.05f, 0.005f}, 0.082f, {1, 1, 1}, kLimb);
      main.attach(bone, "shorts", m.shorts);
      shadow.prism({0, 0.0f, 0}, {0, -kThigh + 0.05f, 0.005f}, 0.082f, 6);
      break;
    case HumanBone::LeftShin:
    case HumanBone::RightShin:
      main.limb({0, -0.03f, 0}, {0, -kShin + 0.06f, -0.005f}, 0.052f, {1, 1, 1}, kSmall);
      main.attach(bone, "sock", m.jerseyTrim);
      trim.limb({0, 0.03f, 0.03f}, {0, -0.17f, 0.035f}, 0.058f, {1.05f, 1, 0.8f}, kLimb);  // knee pad
      trim.attach(bone, "knee_pad", m.pads);
      shadow.prism({0, -0.03f, 0}, {0, -kShin + 0.06f, -0.005f}, 0.052f, 5);
      shadow.prism({0, 0.03f, 0.03f}, {0, -0.17f, 0.035f}, 0.058f, 4, {1.05f, 1, 0.8f});
      break;
    case HumanBone::LeftFoot:
    case HumanBone::RightFoot: {
      // A flat-pedal shoe: the sole under the ball of the foot sits on the pedal.
      main.limb({0, -0.045f, -0.06f}, {0, -0.05f, 0.15f}, 0.048f, {1, 1, 1}, kSmall);
      main.add(*Mesh::sphere(0.05f, kSmall, 4), {0, -0.01f, -0.02f});  // ankle collar
      main.attach(bone, "shoe", m.shoes);
      // The shoe with the ankle collar on its heel.
      shadow.prism({0, -0.03f, -0.06f}, {0, -0.035f, 0.15f}, 0.05f, 4, {1, 1, 1.3f});
      break;
    }
  }
  shadow.attachShadow(bone, m.jersey);
}

// ---- poses ----

void RiderPoses::setCrankDegrees(float degrees) {
  crank_ = std::fmod(degrees, 360.0f);
  if (crank_ < 0) crank_ += 360;
  if (rig_.crank) rig_.crank->setLocalRotation(Quat::angleAxis(crank_, Vec3::right()));
}

Vec3 RiderPoses::pedal(float side) const {
  const float a = (crank_ + (side > 0 ? 0.0f : 180.0f)) * platform::kDeg2Rad;
  return rig_.bottomBracket + Vec3{side * rig_.pedalX, -std::sin(a) * rig_.crankLength, std::cos(a) * rig_.crankLength};
}

void RiderPoses::advance(const platform::Animator&, float dt) {
  // The cranks follow the rear wheel forwards; a freewheel lets the wheel roll back alone.
  if (rig_.rearWheel) {
    const float rpm = rig_.rearWheel->rpm();
    if (rpm > 0) setCrankDegrees(crank_ + rpm * 6.0f * dt * rig_.crankPerWheel);
  }
}

bool RiderPoses::layerPose(const platform::Animator& animator, int layer, Pose& out) {
  if (layer == 0) {
    out = riding(animator.getFloat("lean"), animator.getFloat("moveAlong"), animator.getFloat("reverseSpeed"));
    return true;
  }
  if (layer == 3) {
    out = footDown();
    return true;
  }
  return false;
}

Pose RiderPoses::riding(float lean, float moveAlong, float reverseSpeed) const {
  lean = std::clamp(lean, -1.0f, 1.0f);
  moveAlong = std::clamp(moveAlong, -1.0f, 1.0f);
  reverseSpeed = mathf::clamp01(reverseSpeed);
  Targets t;
  // Seated on the saddle; out of the saddle forward with the chest low; or back over the
  // rear wheel with the arms long.
  const Vec3 seated{0, 0.78f, -0.37f}, forward{0, 0.88f, -0.20f}, back{0, 0.70f, -0.49f};
  const float seatedPitch = 42, forwardPitch = 64, backPitch = 50;
  if (moveAlong >= 0) {
    t.hips = mathf::lerp(seated, forward, moveAlong);
    t.pitch = mathf::lerp(seatedPitch, forwardPitch, moveAlong);
  } else {
    t.hips = mathf::lerp(seated, back, -moveAlong);
    t.pitch = mathf::lerp(seatedPitch, backPitch, -moveAlong);
  }
  // Reversing: sit up and back.
  t.pitch -= 14 * reverseSpeed;
  t.hips.z -= 0.04f * reverseSpeed;
  // Into the curve: the upper body leans further than the bicycle, the hips shift inwards.
  t.roll = 16 * lean;
  t.hips.x += 0.05f * lean;
  t.headPitch = 4 - 0.2f * (t.pitch - seatedPitch);
  for (int i = 0; i < 2; ++i) {
    const float side = i ? 1.0f : -1.0f;
    t.ankle[i] = pedal(side) + kAnkleOverPedal;
    t.wrist[i] = wristOnGrip(sideX(rig_.grip, side), side);
    // Knees forward and a little out; the inside knee opens into the curve.
    const float inside = std::max(0.0f, lean * side);
    t.kneeBend[i] = Vec3{side * (0.12f + 0.5f * inside), 0.15f, 1};
    // Heels drop as the pedal comes round the bottom.
    const float a = (crank_ + (side > 0 ? 0.0f : 180.0f)) * platform::kDeg2Rad;
    t.footTurn[i] = Quat::angleAxis(6 - 10 * std::sin(a), Vec3::right());
  }
  return solve(t);
}

Pose RiderPoses::footDown() const {
  Targets t;
  // Slid forward off the saddle, astride the top tube, upright, the left foot on the
  // ground beside the bicycle and the right one on its pedal.
  t.hips = {-0.08f, 0.67f, -0.17f};
  t.pitch = 24;
  t.roll = -5;
  t.headPitch = 2;
  t.ankle[0] = Vec3{-0.46f, rig_.groundY + 0.08f, -0.04f};
  t.ankle[1] = pedal(1) + kAnkleOverPedal;
  t.kneeBend[0] = {-0.45f, 0.1f, 1};
  t.kneeBend[1] = {0.7f, 0.1f, 1};  // out past the head tube
  t.footTurn[0] = Quat::angleAxis(-8, Vec3::up());
  t.footTurn[1] = Quat::angleAxis(4, Vec3::right());
  for (int i = 0; i < 2; ++i) {
    const float side = i ? 1.0f : -1.0f;
    t.wrist[i] = wristOnGrip(sideX(rig_.grip, side), side);
  }
  return solve(t);
}

std::shared_ptr<RiderPoses> buildRider(Node& rider, const RiderRig& rig, const RiderMaterials& m) {
  Node& root = rider.addChild("root");
  root.layer = rider.layer;
  std::array<Node*, platform::kHumanBoneCount> bones{};
  for (int b = 0; b < platform::kHumanBoneCount; ++b) {
    const HumanBone bone = HumanBone(b);
    Node& parent = bone == HumanBone::Hips ? root : *bones[size_t(platform::boneParent(bone))];
    Node& n = parent.addChild(std::string(platform::boneName(bone)));
    n.layer = rider.layer;
    n.setLocalPosition(boneOffset(bone));
    bones[size_t(b)] = &n;
    addBoneParts(n, bone, m);
  }
  auto poses = std::make_shared<RiderPoses>(rig);
  poses->setCrankDegrees(0);
  auto& animator = rider.addComponent<platform::Animator>();
  animator.skeleton = platform::Skeleton::bind(root);
  animator.source = poses;
  animator.layer(0).ikPass = true;
  // Start in the seated pose, so that a run that draws nothing still has its rider seated.
  animator.skeleton.apply(poses->riding(0, 0, 0));
  return poses;
}

}  // namespace scenes
