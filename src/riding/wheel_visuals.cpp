/*
 * Fits the visible wheel and fork to the ground found by a ray, and sets the drag and mass
 * properties of the bicycle's body. followFork() builds on the wheel position left by
 * placeVisualWheel(), so the placement has to come first in each step.
 */
#include "riding/wheel_visuals.h"

#include "platform/core/node.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"

namespace riding {

bool placeVisualWheel(platform::PhysicsWorld& physics, platform::WheelCollider& wheel, float spinDegrees,
                      platform::Vec3& centre, platform::RaycastHit& hit) {
  platform::Node& wn = wheel.node();
  const platform::Vec3 up = wn.up();
  centre = wn.transformPoint(wheel.center);
  // Triggers are not hit, deliberately: a finish line or checkpoint volume is not ground, and
  // a wheel inside one must still find the track below it.
  constexpr bool kHitTriggers = false;
  const bool grounded =
      physics.raycast(centre, -up, wheel.suspensionDistance + wheel.radius, hit, kWheelRayMask, kHitTriggers);
  platform::Node* visual = wn.child(0);
  // Without a visual child the caller still gets the contact result, and centre and hit are
  // already filled.
  if (!visual) return !grounded;
  if (grounded)
    visual->setPosition(hit.point + up * wheel.radius);
  else
    visual->setPosition(centre - up * wheel.suspensionDistance);
  const platform::Vec3 e = visual->localEulerAngles();
  // Keeping x preserves the spin so far, to which the rotation below adds, while y is set afresh
  // from the steering.
  visual->setLocalEulerAngles({e.x, wheel.steerAngle - e.z, e.z});
  visual->rotate(platform::Vec3::right(), spinDegrees, platform::Space::Self);
  return !grounded;
}

void followFork(platform::Node* visualFrontWheel, platform::Node* forkLower) {
  if (!visualFrontWheel) return;
  const platform::Vec3 w = visualFrontWheel->localPosition();
  if (forkLower) {
    const platform::Vec3 f = forkLower->localPosition();
    forkLower->setLocalPosition({f.x, w.y - 0.15f, f.z});
  }
  // The shift is added to the current z, so it would build up if the wheel were not placed anew
  // before each call. At y = -0.25 it is 0, at y = -0.02 it is -0.046.
  visualFrontWheel->setLocalPosition({w.x, w.y, w.z + (w.y - 0.15f + 0.4f) / -5.0f});
}

void applyRidingDrag(platform::RigidBody& body, float airRes) {
  // At 10.5 m/s with airRes 1 the linear drag is 0.05 and the angular drag 7.525.
  const float v = body.velocity().length();
  body.drag = v / 210 * airRes;
  body.angularDrag = v / 20 + 7;
}

void prepareRidingBody(platform::RigidBody& body, const platform::Node* CoM) {
  const platform::Vec3 inertia = body.inertiaTensor();
  if (CoM) body.setCenterOfMass(CoM->localPosition());
  body.setInertiaTensor(inertia);
  body.interpolate = true;
}

}  // namespace riding
