#pragma once
// The look of a scene: ambient light, fog, sky colours and the terrain's detail density.
// One per scene, on any node; the renderer uses the first one it finds in the active scene
// (defaults when there is none).

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

class RenderSettings : public Component {
 public:
  Color ambientColor{0.42f, 0.45f, 0.52f, 1};  // light reaching every surface, linear 0..1
  bool fog = true;
  Color fogColor{0.70f, 0.78f, 0.86f, 1};
  float fogDensity = 0.004f;                  // exponential-squared fog, 1/metres, 0..0.5
  Color skyTopColor{0.24f, 0.46f, 0.80f, 1};  // sky at the zenith
  Color skyHorizonColor{0.72f, 0.82f, 0.92f, 1};
  Color skyGroundColor{0.36f, 0.38f, 0.36f, 1};  // below the horizon
  float terrainDetailDensity = 1;                // grass and small plants on terrains, 0..1

  const char* typeName() const override { return "RenderSettings"; }
  void dump(nlohmann::json& out) const override;
};

}  // namespace platform
