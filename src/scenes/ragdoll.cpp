#include "scenes/ragdoll.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace scenes {

using platform::HumanBone;
using platform::Node;
using platform::Quat;
using platform::Vec3;

namespace {

enum class Shape { Capsule, Box };

// One body of the ragdoll: the bones it carries, its shape in the first bone's frame, its
// mass, and the limits of its joint to the parent body, in degrees of the child's rotation
// against the parent about the bone's x axis (a positive angle swings -y towards -z) and
// either side about y (twist) and z (sideways).
struct Part {
  HumanBone bone;
  HumanBone carries;  // a second bone drawn on this body (== bone: none)
  int parent;         // index in kParts, -1 for the hips
  Shape shape;
  Vec3 center, size;  // box: full size; capsule: x radius, y height (along the bone's y)
  float mass;         // kg
  float lowX, highX, twist, swing;
};

using B = HumanBone;
constexpr Part kParts[] = {
    // bone, also carries, parent, shape, centre, size, kg, x from, x to, twist, swing
    {B::Hips, B::Hips, -1, Shape::Box, {0, -0.02f, 0}, {0.34f, 0.22f, 0.22f}, 11, 0, 0, 0, 0},
    {B::Spine, B::Chest, 0, Shape::Box, {0, 0.20f, 0}, {0.36f, 0.40f, 0.22f}, 19, -25, 35, 20, 20},
    {B::Neck, B::Head, 1, Shape::Capsule, {0, 0.18f, 0.01f}, {0.13f, 0.36f, 0}, 6, -35, 40, 50, 25},
    {B::LeftUpperArm, B::LeftUpperArm, 1, Shape::Capsule, {0, -0.15f, 0}, {0.06f, 0.36f, 0}, 2.5f, -100, 60, 60, 80},
    {B::RightUpperArm, B::RightUpperArm, 1, Shape::Capsule, {0, -0.15f, 0}, {0.06f, 0.36f, 0}, 2.5f, -100, 60, 60, 80},
    {B::LeftForearm, B::LeftHand, 3, Shape::Capsule, {0, -0.17f, 0}, {0.05f, 0.40f, 0}, 2, -145, 0, 40, 5},
    {B::RightForearm, B::RightHand, 4, Shape::Capsule, {0, -0.17f, 0}, {0.05f, 0.40f, 0}, 2, -145, 0, 40, 5},
    {B::LeftThigh, B::LeftThigh, 0, Shape::Capsule, {0, -0.23f, 0}, {0.085f, 0.52f, 0}, 8, -120, 25, 30, 35},
    {B::RightThigh, B::RightThigh, 0, Shape::Capsule, {0, -0.23f, 0}, {0.085f, 0.52f, 0}, 8, -120, 25, 30, 35},
    {B::LeftShin, B::LeftFoot, 7, Shape::Capsule, {0, -0.24f, 0.01f}, {0.065f, 0.56f, 0}, 5.5f, 0, 145, 10, 5},
    {B::RightShin, B::RightFoot, 8, Shape::Capsule, {0, -0.24f, 0.01f}, {0.065f, 0.56f, 0}, 5.5f, 0, 145, 10, 5},
};
constexpr int kPartCount = int(sizeof(kParts) / sizeof(kParts[0]));
static_assert(kPartCount == 11);

// Rotation angle about x of a rotation that is mostly about x, degrees in -180..180.
float angleAboutX(Quat q) {
  if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
  return 2 * std::atan2(q.x, q.w) * platform::kRad2Deg;
}

// The rider's bones as they are now, in the frame of `root`; the seated riding pose with
// level cranks when there is no rider to copy.
std::array<BoneFrame, platform::kHumanBoneCount> startFrames(const Node& root, const RiderRig& rig,
                                                             platform::Animator* rider) {
  if (!rider || !rider->skeleton.complete()) return boneFrames(RiderPoses(rig).riding(0, 0, 0));
  // Posed now, drawn or not: the bodies' start is part of the simulation.
  rider->poseNow();
  std::array<BoneFrame, platform::kHumanBoneCount> f{};
  const Quat toRoot = root.rotation().inverse();
  for (int b = 0; b < platform::kHumanBoneCount; ++b) {
    const Node& bone = *rider->skeleton.bone(HumanBone(b));
    f[size_t(b)] = {root.inverseTransformPoint(bone.position()), (toRoot * bone.rotation()).normalized()};
  }
  return f;
}

void buildRagdoll(Node& root, const RagdollSettings& settings) {
  const RiderMaterials& m = settings.materials;
  platform::RigidBody* bike = settings.bike;
  root.layer = platform::layers::Ragdoll;
  root.addComponent<RagdollShell>();
  Node& dolls = root.addChild("char_ragDoll(Clone)");
  dolls.layer = platform::layers::Ragdoll;
  // Dressed, when it wakes, in the rider in use (a fixed rider has no wardrobe).
  if (!settings.wardrobe.empty()) {
    auto& dress = root.addComponent<garage::adamRagdoll>();
    dress.mat = settings.wardrobe;
    dress.Adam = {&dolls};
  }
  // The bodies start where the rider's bones were, so the crash shows no jump.
  const auto frames = startFrames(root, settings.rig, settings.rider);

  // The copy flies on with the bicycle, pitching forward over the bars.
  Vec3 v{}, spinAxis = root.rotation() * Vec3::right();
  if (bike) v = bike->velocity();
  const float speed = v.length();
  const Vec3 w = spinAxis * std::min(3.0f, speed * 0.25f);  // rad/s
  const Vec3 pivot = root.transformPoint(frames[size_t(HumanBone::Hips)].position);
  if (platform::PhysicsWorld* world = root.engine().services().physics) {
    // The ragdoll starts inside the bicycle's frame, and its limbs cross each other in the
    // seated pose: neither may push it apart.
    world->ignoreLayerCollision(platform::layers::Ragdoll, platform::layers::Bike);
    world->ignoreLayerCollision(platform::layers::Ragdoll, platform::layers::Ragdoll);
  }

  platform::RigidBody* bodies[kPartCount] = {};
  for (int i = 0; i < kPartCount; ++i) {
    const Part& p = kParts[i];
    const BoneFrame& f = frames[size_t(p.bone)];
    Node& n = dolls.addChild(std::string(platform::boneName(p.bone)));
    n.layer = platform::layers::Ragdoll;
    n.setPosition(root.transformPoint(f.position));
    n.setRotation(root.rotation() * f.rotation);
    addBoneParts(n, p.bone, m);
    if (p.carries != p.bone) {
      const BoneFrame& c = frames[size_t(p.carries)];
      Node& carried = n.addChild(std::string(platform::boneName(p.carries)));
      carried.layer = n.layer;
      carried.setLocalPosition(f.rotation.inverse() * (c.position - f.position));
      carried.setLocalRotation(f.rotation.inverse() * c.rotation);
      addBoneParts(carried, p.carries, m);
    }
    if (p.shape == Shape::Box) {
      auto& box = n.addComponent<platform::BoxCollider>();
      box.center = p.center;
      box.size = p.size;
      box.material = {0.8f, 0.8f, 0};
    } else {
      auto& cap = n.addComponent<platform::CapsuleCollider>();
      cap.center = p.center;
      cap.radius = p.size.x;
      cap.height = p.size.y;
      cap.direction = 1;
      cap.material = {0.8f, 0.8f, 0};
    }
    auto& body = n.addComponent<platform::RigidBody>();
    body.mass = p.mass;
    // Air and cloth slow a tumbling body; a little more so that it settles once down.
    body.drag = 0.1f;
    body.angularDrag = 1.5f;
    body.maxAngularVelocity = 14;
    body.setVelocity(v + cross(w, n.position() - pivot));
    body.setAngularVelocity(w);
    bodies[i] = &body;
    if (p.parent < 0) continue;

    // The joint sits on the child at its bone's origin. Its limits are measured from the
    // pose the bodies start in, so the human range is shifted by the seated pose's angle.
    const Quat rel = frames[size_t(kParts[p.parent].bone)].rotation.inverse() * f.rotation;
    const float start = angleAboutX(rel);
    auto& j = n.addComponent<platform::ConfigurableJoint>();
    j.connectedBody = bodies[p.parent];
    j.xMotion = j.yMotion = j.zMotion = platform::JointMotion::Locked;
    j.angularXMotion = j.angularYMotion = j.angularZMotion = platform::JointMotion::Limited;
    j.lowAngularXLimit = {p.lowX - start, 0};
    j.highAngularXLimit = {p.highX - start, 0};
    j.angularYLimit = {p.twist, 0};
    j.angularZLimit = {p.swing, 0};
    // A light damping drive at every joint: limbs that swing loose come to rest.
    j.angularXDrive = {0, 1.0f * p.mass};
    j.angularYZDrive = {0, 1.0f * p.mass};
  }
}

}  // namespace

void RagdollShell::lateUpdate() {
  Node* dolls = node().find("char_ragDoll(Clone)");
  if (!dolls || dolls->pendingDestroy()) {
    engine().destroy(node());
    return;
  }
  const auto bodies = dolls->getComponentsInChildren<platform::RigidBody>();
  bool asleep = true, slow = from_.size() == bodies.size();
  for (size_t i = 0; i < bodies.size(); ++i) {
    const platform::RigidBody& b = *bodies[i];
    if (b.isSleeping()) continue;
    asleep = false;
    if (slow && (b.velocity().length() > kStillSpeed || (b.node().position() - from_[i]).length() > kStillDrift))
      slow = false;
  }
  if (asleep || !slow) {
    // Counting starts again from here.
    still = 0;
    from_.clear();
    for (const platform::RigidBody* b : bodies) from_.push_back(b->node().position());
    return;
  }
  still += time().deltaTime();
  if (still < kStillFor) return;
  for (platform::RigidBody* b : bodies) b->sleep();
  still = 0;
}

void RagdollShell::dump(nlohmann::json& out) const { out["still"] = still; }

platform::Template ragdollTemplate(const RagdollSettings& settings) {
  return platform::Template{"adam3-", [settings](Node& root) { buildRagdoll(root, settings); }};
}

}  // namespace scenes
