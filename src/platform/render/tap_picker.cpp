/*
 * Turns this frame's pointer presses into taps on scene nodes. The call operator resolves each
 * press through pick() and dispatches it before picking the next. With physics present, a ray that
 * meets no collider is a miss, without a second try against renderer bounds.
 */
#include "platform/render/tap_picker.h"

#include "platform/core/engine_internals.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/physics_world.h"

namespace platform {

Node* TapPicker::pick(float px, float py) const {
  const PhysicsWorld* physics = engine_.services().physics;
  if (!physics) return renderer_.pick(px, py);
  Ray ray;
  float reach = 0;
  if (!renderer_.screenRay(px, py, ray, reach)) return nullptr;
  constexpr uint32_t kTappable = ~(1u << layers::IgnoreRaycast);
  RaycastHit hit;
  if (!physics->raycast(ray.origin, ray.direction, reach, hit, kTappable, /*hitTriggers=*/true)) return nullptr;
  return hit.node();
}

int TapPicker::operator()(const Input& input) {
  int tapped = 0;
  // Two pointers pressed on one node dispatch two taps and count as 2.
  for (const Pointer& p : input.pointers()) {
    if (!p.pressedThisFrame) continue;
    if (Node* n = pick(p.position.x, p.position.y)) {
      EngineInternals::dispatchTap(engine_, *n);
      ++tapped;
    }
  }
  return tapped;
}

}  // namespace platform
