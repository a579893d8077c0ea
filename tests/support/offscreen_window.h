#pragma once
// An offscreen window for drawing tests: SDL's offscreen driver on Mesa's software
// renderer, so the tests draw on machines with no display and no GPU.

#include <memory>
#include <string>

#include "platform/window/sdl_window.h"

namespace testsupport {

// nullptr with `why` set when no offscreen OpenGL context can be made (tests then skip).
inline std::unique_ptr<platform::SdlWindow> openOffscreenWindow(int width, int height, std::string& why) {
  platform::WindowOptions o;
  o.width = width;
  o.height = height;
  o.offscreen = true;
  o.vsync = false;
  std::string err;
  auto w = platform::SdlWindow::open(o, err);
  if (!w) why = "no offscreen OpenGL: " + err;
  return w;
}

}  // namespace testsupport
