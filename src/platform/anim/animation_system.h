#pragma once
// The animation subsystem: runs every active Animator once per frame, after the routines
// and before the late-frame work (engine.h). Animators register themselves through
// engine.services().animation when their object becomes active.
//
// A run that draws nothing builds no poses: with `drawPoses` false the animators skip the
// pose sources and the solvers and only call the IK pass of the behaviours, whose goals and
// look-at are state the game may read.

#include <vector>

#include "platform/core/engine.h"

namespace platform {

class Animator;

class AnimationSystem : public Subsystem {
 public:
  explicit AnimationSystem(bool drawPoses = true) : drawPoses_(drawPoses) {}

  void animate(float dt) override;
  bool drawPoses() const { return drawPoses_; }
  size_t animatorCount() const { return animators_.size(); }

  void add(Animator& a);
  void remove(Animator& a);

 private:
  bool drawPoses_;
  std::vector<Animator*> animators_;  // in registration order
};

}  // namespace platform
