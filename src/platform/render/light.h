#pragma once
// A light: the directional sun (shining along its node's forward axis) or a point lamp
// at its node's position.

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

enum class LightType { Directional, Point };

class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color{1.0f, 0.96f, 0.88f, 1};
  float intensity = 1;  // multiplier, 0..8
  float range = 10;     // point lamps: metres to where the light fades out, > 0
  bool shadows = true;  // the sun casts the scene's shadow map (quality 1 and 2)

  const char* typeName() const override { return "Light"; }
  void dump(nlohmann::json& out) const override;
};

}  // namespace platform
