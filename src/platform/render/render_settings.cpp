/*
 * Reports ambient light, fog and terrain detail as JSON. Both densities are the raw values;
 * Renderer::gather() clamps its own copies.
 */
#include "platform/render/render_settings.h"

#include <nlohmann/json.hpp>

namespace platform {

void RenderSettings::dump(nlohmann::json& out) const {
  out["ambientColor"] = {ambientColor.r, ambientColor.g, ambientColor.b, ambientColor.a};
  out["fog"] = fog;
  out["fogColor"] = {fogColor.r, fogColor.g, fogColor.b, fogColor.a};
  out["fogDensity"] = fogDensity;
  out["terrainDetailDensity"] = terrainDetailDensity;
}

}  // namespace platform
