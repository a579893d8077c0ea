// The OpenGL backend's readback: the last finished frame read from the GPU, for screenshots.

#include <cstring>

#include "platform/render/gl_renderer_impl.h"
#include "platform/render/png_writer.h"

namespace platform {

using namespace gl;

// With a drawing thread the context is current there, so the read runs on it; call() returns once
// that is done, which keeps the captured references valid.
bool GlRenderer::readFrame(Image& out) const {
  if (!ok_) return false;
  if (impl_->thread) {
    bool read = false;
    impl_->thread->call([&] { read = readFrameNow(out); });
    return read;
  }
  return readFrameNow(out);
}

bool GlRenderer::readFrameNow(Image& out) const {
  // After a frame drawn straight into the window no target holds the picture, and `out` is left
  // untouched.
  if (!impl_->haveFrame) return false;
  const Target& t = impl_->shown();
  out.width = t.w;
  out.height = t.h;
  out.channels = 4;
  out.pixels.resize(size_t(t.w) * size_t(t.h) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, t.w, t.h, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL rows run bottom to top; images run top to bottom.
  size_t row = size_t(t.w) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from both ends inwards through tmp: with a height of 5, rows 0 and 4, then 1 and 3
  // trade places and row 2 stays.
  for (int y = 0; y < t.h / 2; ++y) {
    uint8_t* a = out.pixels.data() + size_t(y) * row;
    uint8_t* b = out.pixels.data() + size_t(t.h - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;  // opaque picture
  ++out.version;
  return true;
}

// glFinish acts on the context current on its own thread, so it has to run where the drawing is
// done.
void GlRenderer::finish() const {
  if (!ok_) return;
  if (impl_->thread)
    impl_->thread->call([] { glFinish(); });
  else
    glFinish();
}

bool GlRenderer::screenshot(const std::string& path, std::string& error) {
  Image img;
  if (!readFrame(img)) {
    error = "the frame could not be read back from the GPU";
    return false;
  }
  return writePng(path, img, error);
}

}  // namespace platform
