#include "platform/physics/wheel_collider.h"
#include <nlohmann/json.hpp>
namespace platform {
float WheelCollider::rpm() const { return 0; }
bool WheelCollider::isGrounded() const { return false; }
bool WheelCollider::getGroundHit(WheelHit&) const { return false; }
void WheelCollider::getWorldPose(Vec3& p, Quat& r) const { p = {}; r = {}; }
void WheelCollider::dump(nlohmann::json&) const {}
}
