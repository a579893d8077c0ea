#pragma once
// Keyboard test vehicles, independent of the rest of the riding code:
//   bike       a bicycle of separate bodies joined by configurable joints (frame, front wheel,
//              second front body, rear wheel, handlebar), ridden with W, S, A and D; the
//              camera widens its view with speed
//   carScript  a two-wheel vehicle that starts driving at the first press of Space

#include "platform/core/component.h"

namespace platform {
class Node;
class WheelCollider;
}  // namespace platform

namespace riding {

class bike : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> OnTeker;     // front wheel: body and configurable joint
  platform::Ref<platform::Node> OnTeker1;    // second front body, driven
  platform::Ref<platform::Node> ArkaTeker;   // rear wheel, driven; its up axis is the drive axis
  platform::Ref<platform::Node> Mesh;        // the frame: speed source, receives the yaw torques
  platform::Ref<platform::Node> direksiyon;  // handlebar: configurable joint
  float speed = 100;                     // N m of drive torque per second of frame time (torque × dt)
  float jointdeger = 30;                 // degrees, current angular z limit of the steering joints

  // Speed factor of the joint limit and the camera (km/h as the test rig measures it).
  static constexpr float kSpeedFactor = 3.06f;

  void awake() override;
  void update() override;
  const char* typeName() const override { return "bike"; }
};

class carScript : public platform::Behaviour {
 public:
  platform::Ref<platform::WheelCollider> wheelRR;
  platform::Ref<platform::WheelCollider> wheelRL;
  int enginePower = 100;  // N m on both wheels once started
  bool go = false;        // set by the first press of Space; nothing clears it

  void update() override;
  const char* typeName() const override { return "carScript"; }
};

}  // namespace riding
