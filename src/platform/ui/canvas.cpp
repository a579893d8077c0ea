/*
 * Turns a window size into the scale for a canvas's reference pixels, with fallbacks that keep
 * unusable settings out of the logarithms.
 */
#include "platform/ui/canvas.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace platform {

void Canvas::dump(nlohmann::json& out) const {
  out["referenceResolution"] = {referenceResolution.x, referenceResolution.y};
  out["sortOrder"] = sortOrder;
}

float Canvas::scaleFactor(const Screen& screen) const {
  const float rw = std::max(1.0f, std::isfinite(referenceResolution.x) ? referenceResolution.x : 1.0f);
  const float rh = std::max(1.0f, std::isfinite(referenceResolution.y) ? referenceResolution.y : 1.0f);
  const float w = float(std::max(1, screen.width)), h = float(std::max(1, screen.height));
  const float t = std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0.5f;
  // Blending logarithms balances doubling against halving: 2560x720 over 1280x720 gives 1 and 0,
  // so a blend of 0.5 yields 2^0.5, about 1.41.
  const float logW = std::log2(w / rw), logH = std::log2(h / rh);
  return std::exp2(logW + (logH - logW) * t);
}

}  // namespace platform
