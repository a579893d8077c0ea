#include "platform/text/text3d_system.h"

#include <cmath>

#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/text/text3d.h"

namespace platform {

void Text3DSystem::render() {
  if (out_) {
    appendTo(*out_);
  } else {
    own_.clear();
    appendTo(own_);
  }
}

void Text3DSystem::appendTo(DrawList& list) {
  // Screen pixels per metre at one metre in front of the main camera: a text's em on
  // screen is its world em × this / its depth.
  Vec3 eye, forward;
  float pixelsAtOneMetre = 0;
  if (const Camera* cam = Camera::main(cameras_.get(engine_))) {
    eye = cam->node().position();
    forward = cam->node().forward();
    pixelsAtOneMetre = float(engine_.screen().height) / (2.0f * std::tan(cam->safeFov() * kDeg2Rad * 0.5f));
  }
  for (Text3D* t : texts_.get(engine_)) {
    if (!t->enabled()) continue;
    float screenEm = 0;
    const float depth = dot(t->node().position() - eye, forward);
    if (pixelsAtOneMetre > 0 && depth > 0.05f) screenEm = t->worldEm() * pixelsAtOneMetre / depth;
    t->emit(list, fonts_, screenEm);
  }
}

}  // namespace platform
