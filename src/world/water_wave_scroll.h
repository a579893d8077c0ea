#pragma once
// Scrolls the waves of a water surface: every frame it rewrites the two wave matrices of
// the water material on its object from the material's "WaveSpeed" and "_WaveScale" and
// the game clock, and tells the cameras below it when the material's water mode changes.

#include <string>

#include "platform/core/component.h"

namespace world {

class WaterWaveScroll : public platform::Behaviour {
 public:
  // The water mode (material tag "WATERMODE") last passed on to the cameras.
  std::string oldWaterMode;

  void update() override;
  const char* typeName() const override { return "WaterWaveScroll"; }
  void dump(nlohmann::json& out) const override;
};

}  // namespace world
