#include "platform/text/text3d_system.h"

#include "platform/core/scene.h"
#include "platform/text/text3d.h"

namespace platform {

void Text3DSystem::render() {
  if (out_) {
    appendTo(*out_);
  } else {
    own_.clear();
    appendTo(own_);
  }
}

void Text3DSystem::appendTo(DrawList& list) {
  auto walk = [&](Scene* scene) {
    if (!scene) return;
    for (auto& root : scene->roots())
      for (Text3D* t : root->getComponentsInChildren<Text3D>())
        if (t->enabled() && !t->pendingDestroy()) t->emit(list, fonts_);
  };
  walk(engine_.scenes().activeScene());
  walk(&engine_.scenes().survivors());
}

}  // namespace platform
