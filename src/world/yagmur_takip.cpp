#include "world/yagmur_takip.h"

#include <nlohmann/json.hpp>

#include "platform/core/node.h"

namespace world {

void yagmurTakip::lateUpdate() {
  // A missing or destroyed bicycle leaves the rain where it is.
  if (!RigidBikes) return;
  node().setPosition(RigidBikes->position() + platform::Vec3{0, kHeight, 0});
}

void yagmurTakip::dump(nlohmann::json& out) const { out["RigidBikes"] = RigidBikes ? RigidBikes->path() : ""; }

}  // namespace world
