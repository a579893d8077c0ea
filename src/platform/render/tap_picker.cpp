#include "platform/render/tap_picker.h"

namespace platform {

int TapPicker::operator()(const Input& input) {
  int tapped = 0;
  for (const Pointer& p : input.pointers()) {
    if (!p.pressedThisFrame) continue;
    if (Node* n = renderer_.pick(p.position.x, p.position.y)) {
      engine_.dispatchTap(*n);
      ++tapped;
    }
  }
  return tapped;
}

}  // namespace platform
