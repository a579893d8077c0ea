/*
 * Adds the joint to the engine's physics world, if there is one, when it becomes active, and takes
 * it out again on deactivation, removal or destruction.
 */
#include "platform/physics/configurable_joint.h"

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/physics/bullet_world.h"

namespace platform {

ConfigurableJoint::~ConfigurableJoint() {
  if (world_) world_->remove(*this);
}

void ConfigurableJoint::onEffectiveActiveChanged(bool active) {
  if (active) {
    if (PhysicsWorld* w = node().engine().services().physics) w->add(*this);
  } else if (world_) {
    world_->remove(*this);
  }
}

void ConfigurableJoint::onRemoved() {
  if (world_) world_->remove(*this);
}

}  // namespace platform
