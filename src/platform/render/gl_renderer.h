#pragma once
// The OpenGL 3.3 core backend (OpenGL ES 3.0 shaders). Draws into an offscreen target
// (multisampled at quality 2), resolves it, draws the 2D overlay and copies the result to
// the window; the resolved frame stays readable for screenshots. Where frames need not be
// kept (keepFrames(false)) and the window has a depth buffer, a plain frame goes straight
// into the window instead, which spares the copy.
//
// It can draw on a thread of its own (drawOnThread): the calling thread then only walks the
// scene and hands each frame over, with copies of what the scene may change or free while it
// is drawn (the frame, materials, images, the draw list; meshes go up as uploads made on the
// calling thread, which the drawing thread never reads). The next frame's walk waits for
// the last one to be drawn, so that one frame is drawn while the next one is played. The
// drawing figures (stats()) then are the last drawn frame's.

#include <map>
#include <memory>
#include <string>

#include "platform/render/gl_surface.h"
#include "platform/render/renderer.h"

namespace platform {

class GlRenderer : public Renderer {
 public:
  // The surface's context must be current. Check ok() afterwards: false when the context
  // lacks what the backend needs (the message says why).
  GlRenderer(Engine& engine, GlSurface& surface);
  ~GlRenderer() override;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  // The driver's renderer string (e.g. "llvmpipe (LLVM 15.0.6, 256 bits)").
  const std::string& deviceName() const { return device_; }

  bool screenshot(const std::string& path, std::string& error) override;
  // Reads the last finished frame (RGBA8, rows top to bottom); false after a frame drawn
  // straight into the window.
  bool readFrame(Image& out) const;
  // Whether each frame stays readable (readFrame, screenshots): on as built. Off, a plain
  // frame is drawn straight into the window where it can be.
  void keepFrames(bool keep);
  const char* backendName() const override { return "gl"; }
  // Waits until the GPU has finished every command so far (for timing).
  void finish() const;
  // Hands the context to a drawing thread of the renderer's own (see above); false when the
  // surface cannot give its context away, and the renderer goes on drawing on the calling
  // thread. The context must be current on the calling thread; it is again after the
  // renderer is gone.
  bool drawOnThread();
  // The drawing thread's CPU time on drawing so far (seconds; 0 without one).
  double drawingThreadCpuSeconds() const;

  struct Impl;

 protected:
  void drawScene(const RenderFrame& frame) override;
  void drawOverlay(const RenderFrame& frame, const DrawList& list) override;
  void drawableSize(int& w, int& h) const override;
  void waitForDrawing() override;

 private:
  // The scene pass, on the drawing side: its target, the shadow map, then each view.
  void drawSceneNow(const RenderFrame& frame);
  unsigned sceneTarget(const RenderFrame& frame);
  bool shadowPass(const RenderFrame& frame);
  void drawOverlayNow(const RenderFrame& frame, const DrawList& list, int windowWidth, int windowHeight);
  bool readFrameNow(Image& out) const;
  GlSurface& surface_;
  std::unique_ptr<Impl> impl_;
  bool ok_ = false;
  std::string error_;
  std::string device_;
};

}  // namespace platform
