#include "world/water_wave_scroll.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"

namespace world {

using platform::Mat4;
using platform::Quat;
using platform::Vec3;
using platform::Vec4;

void WaterWaveScroll::update() {
  auto* renderer = node().getComponent<platform::MeshRenderer>();
  if (!renderer || !renderer->sharedMaterial()) return;
  platform::Material* mat = renderer->material();

  Vec4 speed = mat->getVector("WaveSpeed");
  float s = mat->getFloat("_WaveScale");
  // The wave patterns repeat every 40 s of game clock at unit speed.
  float t = time().time() / 40.0f;
  // A zero or broken scale would fill the matrices with infinities; keep the last ones.
  if (std::isfinite(s) && s != 0.0f) {
    mat->setMatrix("_WaveMatrix", Mat4::trs({speed.x * t, speed.y * t, 0}, Quat{}, {1 / s, 1 / s, 1}));
    mat->setMatrix("_WaveMatrix2", Mat4::trs({speed.z * t, speed.w * t, 0}, Quat{}, {0.45f / s, 0.45f / s, 0.45f}));
  }

  std::string mode = mat->getTag("WATERMODE");
  if (mode != oldWaterMode) {
    // Each camera's object hears the message once, even with two cameras on it.
    std::vector<platform::Node*> told;
    for (platform::Camera* cam : node().getComponentsInChildren<platform::Camera>()) {
      platform::Node* n = &cam->node();
      bool seen = false;
      for (platform::Node* m : told) seen = seen || m == n;
      if (seen) continue;
      told.push_back(n);
      engine().sendMessage(*n, "ExternalSetMode", mode);
    }
    oldWaterMode = mode;
  }
}

void WaterWaveScroll::dump(nlohmann::json& out) const { out["oldWaterMode"] = oldWaterMode; }

}  // namespace world
