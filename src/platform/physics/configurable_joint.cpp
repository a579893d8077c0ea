#include "platform/physics/configurable_joint.h"
namespace platform {
ConfigurableJoint::~ConfigurableJoint() = default;
Vec3 ConfigurableJoint::currentAngles() const { return {}; }
void ConfigurableJoint::onEffectiveActiveChanged(bool) {}
void ConfigurableJoint::onRemoved() {}
}
