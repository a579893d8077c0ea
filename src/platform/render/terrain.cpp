/*
 * Writes the terrain's settings to JSON; the sample counts appear only when a heightfield is set.
 */
#include "platform/render/terrain.h"

#include <nlohmann/json.hpp>

namespace platform {

void Terrain::dump(nlohmann::json& out) const {
  if (heightfield) {
    out["countX"] = heightfield->countX;
    out["countZ"] = heightfield->countZ;
  }
  out["detailPerSquareMetre"] = detailPerSquareMetre;
  out["detailDensity"] = detailDensity;
  out["hidesBehind"] = hidesBehind;
}

}  // namespace platform
