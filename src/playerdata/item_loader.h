#pragma once
// The localisation loader of a scene. At creation it shows the launch panel when the game
// has just started and runs the first-launch block; then it reads the stored language.

#include <string>

#include "platform/core/component.h"

namespace platform {
class Node;
}

namespace playerdata {

class ItemLoader : public platform::Behaviour {
 public:
  const char* typeName() const override { return "ItemLoader"; }
  void awake() override;
  void dump(nlohmann::json& out) const override;

  const std::string path = "items";  // name of the localisation asset
  int diller = 0;                    // current language value
  bool menu = false;                 // main menu's loader (menu text set) or a level's
  platform::Node* Panel = nullptr;   // launch panel, shown at the very start of a launch
};

}  // namespace playerdata
