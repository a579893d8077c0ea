#pragma once
// Places the visual wheel (the first child of a wheel collider's node) on the ground under the
// simulated wheel and turns it, as the bicycle controllers do every physics step.

#include "platform/core/math.h"
#include "platform/physics/physics_types.h"

namespace platform {
class Node;
class PhysicsWorld;
class RigidBody;
class WheelCollider;
}  // namespace platform

namespace riding {

// Casts the suspension ray from the wheel centre down the collider node's axis (length
// suspension distance + radius). On a hit the visual wheel sits one radius above the hit point;
// without one it hangs at full extension. Then its local Euler angles become (x, steer angle −
// z, z) and it spins about its own x axis by `spinDegrees`. `centre` and `hit` receive the
// wheel centre (world) and the ray's result. Returns true when the wheel is airborne. The ray
// passes through trigger volumes (finish, checkpoints): they are not ground.
bool placeVisualWheel(platform::PhysicsWorld& physics, platform::WheelCollider& wheel, float spinDegrees,
                      platform::Vec3& centre, platform::RaycastHit& hit);

// The lower fork follows the visual front wheel (0.15 m above it) and the wheel leans back as
// it rises: its local z moves by (y - 0.15 + 0.4) / -5 from where the wheel placement put it.
void followFork(platform::Node* visualFrontWheel, platform::Node* forkLower);

// Riding drag: linear drag speed (m/s) / 210 x airRes per second, angular drag speed / 20 + 7
// per second, the damping that keeps the roll swing down.
void applyRidingDrag(platform::RigidBody& body, float airRes);

// Readies a bicycle body for riding: its centre of mass at the marker `CoM` (when given), the
// inertia the scene gave the body kept (moving the centre would otherwise recompute it), and
// drawn interpolated between physics steps.
void prepareRidingBody(platform::RigidBody& body, const platform::Node* CoM);

// Layers the wheel rays see: all but "Ignore Raycast".
inline constexpr uint32_t kWheelRayMask = ~(1u << 2);

}  // namespace riding
