#include "platform/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/render/gl_renderer_impl.h"
#include "platform/render/gl_shaders.h"

namespace platform {

using namespace gl;


GlRenderer::GlRenderer(Engine& engine, GlSurface& surface)
    : Renderer(engine), surface_(surface), impl_(std::make_unique<Impl>()) {
  if (surface.isGles()) impl_->version = "#version 300 es\n";
  impl_->gles = surface.isGles();
  const GLubyte* r = glGetString(GL_RENDERER);
  device_ = r ? reinterpret_cast<const char*>(r) : "unknown";
  impl_->flushInParts = device_.rfind("llvmpipe", 0) == 0;
  if (!surface.isGles() && epoxy_gl_version() < 33) {
    error_ = "OpenGL 3.3 is needed, the context has " + std::to_string(epoxy_gl_version());
    return;
  }
  std::string err;
  // The plainest and the richest lit programs are built now, so that a driver that refuses
  // the source says so at once; the others on first use.
  LitVariant plain, rich{2, true, false, true, true, true};
  if (!impl_->litProgram(plain) || !impl_->litProgram(rich)) {
    error_ = "shader build failed: " + impl_->litError;
    return;
  }
  if (!link(impl_->shadow, glsl::kShadowVertex, glsl::kShadowFragment, impl_->version, err) ||
      !link(impl_->sky, glsl::kSkyVertex, glsl::kSkyFragment, impl_->version, err) ||
      !link(impl_->overlay, glsl::kOverlayVertex, glsl::kOverlayFragment, impl_->version, err)) {
    error_ = "shader build failed: " + err;
    return;
  }
  glGenVertexArrays(1, &impl_->emptyVao);
  glGenVertexArrays(1, &impl_->overlayVao);
  glGenBuffers(1, &impl_->overlayVbo);
  glGenBuffers(1, &impl_->overlayIbo);
  glGetIntegerv(GL_MAX_SAMPLES, &impl_->maxSamples);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GLint depthBits = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
  while (glGetError() != GL_NO_ERROR) {
  }
  impl_->windowDepth = depthBits;
  ok_ = true;
}

GlRenderer::~GlRenderer() {
  // The context may already be gone at exit; GL objects die with it. A drawing thread
  // finishes its work and hands the context back to the calling thread.
  if (impl_ && impl_->thread) {
    impl_->thread->call([this] { surface_.makeCurrent(false); });
    impl_->thread.reset();
    surface_.makeCurrent(true);
  }
}

void GlRenderer::drawableSize(int& w, int& h) const {
  surface_.drawableSize(w, h);
  if (w <= 0 || h <= 0) Renderer::drawableSize(w, h);
}

void GlRenderer::drawScene(const RenderFrame& f) {
  if (!ok_) return;
  Impl& I = *impl_;
  // Straight into the window where nothing needs the picture kept and it fills the window:
  // the copy from an offscreen target costs the software renderer a tenth of a frame.
  int ww = 0, wh = 0;
  surface_.drawableSize(ww, wh);
  const bool direct = !I.keep && f.quality < 2 && I.windowDepth >= 24 && ww == f.width && wh == f.height;
  if (!I.thread) {
    std::vector<Upload> uploads;
    std::vector<const Mesh*> evicted;
    I.prepare(f, uploads, evicted);
    I.apply(uploads, evicted);
    I.direct = direct;
    drawSceneNow(f);
    stats_.drawCalls = I.sceneDraws;
    stats_.triangles = I.sceneTris;
    return;
  }
  // The thread finished the last frame before the walk began (waitForDrawing): its figures
  // stand for this one's.
  stats_.drawCalls = I.sceneDraws + I.overlayDraws;
  stats_.triangles = I.sceneTris;
  auto job = std::make_shared<Job>();
  job->frame = f;
  job->direct = direct;
  I.snapshotMaterials(*job);
  I.prepare(f, job->uploads, job->evicted);
  I.job = job;
  I.thread->post([this, job] {
    impl_->apply(job->uploads, job->evicted);
    impl_->direct = job->direct;
    drawSceneNow(job->frame);
  });
}

void GlRenderer::waitForDrawing() {
  if (impl_->thread) impl_->thread->wait();
}

bool GlRenderer::drawOnThread() {
  Impl& I = *impl_;
  if (!ok_ || I.thread) return ok_;
  glFinish();
  if (!surface_.makeCurrent(false)) return false;
  auto thread = std::make_unique<DrawingThread>();
  bool current = false;
  thread->call([&] { current = surface_.makeCurrent(true); });
  if (!current) {
    thread.reset();
    surface_.makeCurrent(true);
    return false;
  }
  I.thread = std::move(thread);
  return true;
}

void GlRenderer::keepFrames(bool keep) { impl_->keep = keep; }

double GlRenderer::drawingThreadCpuSeconds() const {
  if (!impl_->thread) return 0;
  impl_->thread->wait();
  return impl_->thread->cpuSeconds();
}

}  // namespace platform
