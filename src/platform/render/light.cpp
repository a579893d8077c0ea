/*
 * Writes a light's settings to JSON, with its type as a word and its colour as four numbers.
 */
#include "platform/render/light.h"

#include <nlohmann/json.hpp>

namespace platform {

void Light::dump(nlohmann::json& out) const {
  out["type"] = type == LightType::Directional ? "directional" : "point";
  out["color"] = {color.r, color.g, color.b, color.a};
  out["intensity"] = intensity;
  out["range"] = range;
  out["shadows"] = shadows;
}

}  // namespace platform
