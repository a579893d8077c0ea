#pragma once
// What the OpenGL backend needs from the window that owns its context: the drawable size
// and a way to show a finished frame. The window backend implements it; the context must
// be current on the thread that draws: the calling one, or the renderer's own drawing
// thread once it has taken the context over (GlRenderer::drawOnThread).

namespace platform {

class GlSurface {
 public:
  virtual ~GlSurface() = default;
  virtual void drawableSize(int& width, int& height) const = 0;
  // Shows the back buffer (swap); with vsync this waits for the display.
  virtual void present() = 0;
  // True when the context is OpenGL ES (shaders get the ES version line).
  virtual bool isGles() const { return false; }
  // Makes the context current on the calling thread (true) or releases it from it (false);
  // false when that failed or the surface cannot hand its context to another thread.
  virtual bool makeCurrent(bool current) { return false; }
};

}  // namespace platform
