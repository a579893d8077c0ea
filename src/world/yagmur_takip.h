#pragma once
// Keeps the rain above the bicycle: after all movement of the frame, the object stands
// 10 m above `RigidBikes`.

#include "platform/core/component.h"

namespace platform {
class Node;
}

namespace world {

class yagmurTakip : public platform::Behaviour {
 public:
  platform::Ref<platform::Node> RigidBikes;  // the bicycle that the rain follows (scene value)

  // Height of the rain above the bicycle, metres.
  static constexpr float kHeight = 10.0f;

  void lateUpdate() override;
  const char* typeName() const override { return "yagmurTakip"; }
  void dump(nlohmann::json& out) const override;
};

}  // namespace world
