#include "world/fps_display.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

#include "platform/core/engine.h"
#include "platform/core/node.h"
#include "platform/core/time.h"

namespace world {

void FPSDisplay::dump(nlohmann::json& out) const { out["deltaTime"] = deltaTime; }

void FPSDisplay::update() {
  // The frame time on the game's clock, as the time scale makes it (slow motion shows longer
  // frames' worth of game time less; a pause settles on 0, which the text shows as no rate).
  deltaTime += (time().deltaTime() - deltaTime) * 0.1f;
}

std::string FPSDisplay::text() const {
  const double ms = double(deltaTime) * 1000.0;
  char buf[64];
  if (deltaTime > 0) {
    // Halves round away from zero, as the display format does ("{0:0.0}", "{1:0.}").
    const double msRounded = std::round(ms * 10.0) / 10.0;
    const double fps = std::round(1.0 / double(deltaTime));
    std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", msRounded, fps);
  } else {
    std::snprintf(buf, sizeof buf, "0.0 ms (\u221e fps)");  // no frame measured yet
  }
  return buf;
}

platform::Rect FPSDisplay::labelRect(int w, int h) { return {0, 0, float(w), float(h * 2 / 100)}; }

platform::GuiStyle FPSDisplay::labelStyle(int h) {
  platform::GuiStyle s;
  s.alignment = platform::TextAnchor::UpperLeft;
  s.fontSize = h * 2 / 10;
  s.textColor = {0.0f, 0.0f, 0.5f, 1.0f};
  return s;
}

void FPSDisplay::onGUI() {
  const platform::Screen& screen = engine().screen();
  gui().label(labelRect(screen.width, screen.height), text(), labelStyle(screen.height));
}

}  // namespace world
