#pragma once
// What the OpenGL backend needs from the window that owns its context: the drawable size
// and a way to show a finished frame. The window backend implements it; the context must
// be current on the calling thread whenever the renderer runs.

namespace platform {

class GlSurface {
 public:
  virtual ~GlSurface() = default;
  virtual void drawableSize(int& width, int& height) const = 0;
  // Shows the back buffer (swap); with vsync this waits for the display.
  virtual void present() = 0;
  // True when the context is OpenGL ES (shaders get the ES version line).
  virtual bool isGles() const { return false; }
};

}  // namespace platform
