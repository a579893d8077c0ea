#pragma once
// A camera at its node's pose, looking along the node's forward (+z) axis. An enabled
// camera on an active object draws; cameras draw in increasing `depth`. The main camera is
// the enabled camera tagged "MainCamera".

#include "platform/core/component.h"
#include "platform/core/math.h"

#include <vector>

namespace platform {

class Engine;

enum class ClearMode {
  Sky,         // the sky gradient of the scene's render settings
  SolidColor,  // clearColor
  DepthOnly,   // keeps what earlier cameras drew
};

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
};

class Camera : public Component {
 public:
  float fieldOfView = 60;      // vertical, degrees, 1..179
  float nearClipPlane = 0.3f;  // metres, > 0
  float farClipPlane = 1000;   // metres, > near
  Color clearColor{0.19f, 0.30f, 0.47f, 1};
  ClearMode clearMode = ClearMode::Sky;
  float depth = 0;  // drawing order among cameras, lower first

  // Valid, clamped planes and angle (soft failure for bad scene values).
  float safeFov() const;
  float safeNear() const;
  float safeFar() const;
  Mat4 viewMatrix() const;
  Mat4 projectionMatrix(float aspect) const;
  // A ray from the camera through a screen point (pixels, origin top left).
  Ray screenPointToRay(float px, float py, float screenW, float screenH) const;
  // Screen position in pixels (origin top left) and view depth in metres of a world point.
  Vec3 worldToScreenPoint(Vec3 p, float screenW, float screenH) const;

  // The enabled, active camera tagged "MainCamera" in the engine's scenes, or nullptr.
  static Camera* main(const Engine& engine);
  // The same choice among `cameras`, given in tree order (a ComponentIndex's list).
  static Camera* main(const std::vector<Camera*>& cameras);

  const char* typeName() const override { return "Camera"; }
  void dump(nlohmann::json& out) const override;
};

}  // namespace platform
