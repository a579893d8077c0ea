#include "riding/wheel_visuals.h"

#include "platform/core/node.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/wheel_collider.h"

namespace riding {

bool placeVisualWheel(platform::PhysicsWorld& physics, platform::WheelCollider& wheel, float spinDegrees,
                      platform::Vec3& centre, platform::RaycastHit& hit) {
  platform::Node& wn = wheel.node();
  const platform::Vec3 up = wn.up();
  centre = wn.transformPoint(wheel.center);
  const bool grounded =
      physics.raycast(centre, -up, wheel.suspensionDistance + wheel.radius, hit, kWheelRayMask, false);
  platform::Node* visual = wn.child(0);
  if (!visual) return !grounded;
  if (grounded)
    visual->setPosition(hit.point + up * wheel.radius);
  else
    visual->setPosition(centre - up * wheel.suspensionDistance);
  const platform::Vec3 e = visual->localEulerAngles();
  visual->setLocalEulerAngles({e.x, wheel.steerAngle - e.z, e.z});
  visual->rotate(platform::Vec3::right(), spinDegrees, platform::Space::Self);
  return !grounded;
}

}  // namespace riding
