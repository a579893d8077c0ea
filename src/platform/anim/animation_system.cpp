#include "platform/anim/animation_system.h"

#include <algorithm>

#include "platform/anim/animator.h"

namespace platform {

void AnimationSystem::add(Animator& a) {
  if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end()) animators_.push_back(&a);
}

void AnimationSystem::remove(Animator& a) { std::erase(animators_, &a); }

void AnimationSystem::animate(float dt) {
  // By index: an IK callback may deactivate an object, which removes its animator.
  for (size_t i = 0; i < animators_.size(); ++i) animators_[i]->animate(dt, drawPoses_);
}

}  // namespace platform
