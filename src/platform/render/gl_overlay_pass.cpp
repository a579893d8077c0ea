// The OpenGL backend's overlay pass: the draw list's world batches into the scene (its depth
// hides them), the multisampled scene resolved, the screen batches over it, and the frame
// shown in the window.

#include <algorithm>

#include "platform/render/gl_renderer_impl.h"
#include "platform/render/gl_shaders.h"

namespace platform {

using namespace gl;

void GlRenderer::drawOverlay(const RenderFrame& f, const DrawList& list) {
  if (!ok_) return;
  Impl& I = *impl_;
  int ww = 0, wh = 0;
  surface_.drawableSize(ww, wh);
  if (!I.thread) {
    drawOverlayNow(f, list, ww, wh);
    stats_.drawCalls += I.overlayDraws;
    return;
  }
  std::shared_ptr<Job> job = std::move(I.job);
  if (!job) {
    job = std::make_shared<Job>();
    job->frame = f;
  }
  job->overlay = list;
  for (size_t i = 0; i < job->overlay.batches().size(); ++i) {
    DrawBatch& b = job->overlay.batch(i);
    b.texture = I.snapshot(b.texture, job->images);
  }
  I.thread->post([this, job, ww, wh] { drawOverlayNow(job->frame, job->overlay, ww, wh); });
}

void GlRenderer::drawOverlayNow(const RenderFrame& f, const DrawList& list, int ww, int wh) {
  Impl& I = *impl_;
  I.draws = 0;
  Program& P = I.overlay;
  glUseProgram(P.id);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(I.overlayVao);
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(P.loc(uTex), 0);

  // Every batch's vertices and indices go up in one upload per frame: rewriting one
  // buffer per batch would make the driver wait for the draws still reading it.
  size_t worldCount = 0;
  overlayOrder(list, I.overlayOrder, worldCount);
  I.overlayVertices.clear();
  I.overlayIndices.clear();
  I.overlayFirst.clear();
  for (const DrawBatch* b : I.overlayOrder) {
    const uint32_t base = uint32_t(I.overlayVertices.size());
    I.overlayFirst.push_back(I.overlayIndices.size());
    I.overlayVertices.insert(I.overlayVertices.end(), b->vertices.begin(), b->vertices.end());
    // World batches go up in world space, so that one draw takes batches of any matrices.
    if (b->world && !(b->model == Mat4{}))
      for (size_t k = base; k < I.overlayVertices.size(); ++k) {
        DrawVertex& v = I.overlayVertices[k];
        const Vec3 p = b->model.transformPoint({v.x, v.y, v.z});
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
      }
    // Plain colour is marked in the vertices (see kOverlayFragment) so that it can share a
    // draw with a texture's batches.
    if (!overlayTexture(*b))
      for (size_t k = base; k < I.overlayVertices.size(); ++k) I.overlayVertices[k].u = glsl::kOverlayNoTexture;
    for (uint32_t k : b->indices) I.overlayIndices.push_back(base + k);
  }
  I.overlayFirst.push_back(I.overlayIndices.size());
  if (!I.overlayOrder.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, I.overlayVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(I.overlayVertices.size() * sizeof(DrawVertex)), I.overlayVertices.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, I.overlayIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(I.overlayIndices.size() * 4), I.overlayIndices.data(),
                 GL_STREAM_DRAW);
    const GLsizei stride = sizeof(DrawVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, rgba)));
  }
  // Draws batches [from, to) of the order, runs of the same texture and matrix as one.
  auto drawRuns = [&](size_t from, size_t to, const Mat4& viewProj) {
    for (size_t i = from; i < to;) {
      const size_t j = overlayRunEnd(I.overlayOrder, i, to);
      const DrawBatch& b = *I.overlayOrder[i];
      const Image* texture = nullptr;
      for (size_t k = i; k < j && !texture; ++k) texture = overlayTexture(*I.overlayOrder[k]);
      int mode = 0;
      if (texture) {
        glBindTexture(GL_TEXTURE_2D, I.texture(*texture));
        mode = texture->channels == 1 ? 2 : 1;
      }
      glUniform1i(P.loc(uTexMode), mode);
      setMat4(P, uMvp, b.world ? viewProj : viewProj * b.model);
      glDrawElements(GL_TRIANGLES, GLsizei(I.overlayFirst[j] - I.overlayFirst[i]), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(I.overlayFirst[i] * 4));
      ++I.draws;
      i = j;
    }
  };

  // World batches (3D texts) go into the scene target so that the scene's depth hides them.
  const bool direct = I.direct && I.scene.fbo == 0;
  glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : I.scene.fbo);
  glViewport(0, 0, f.width, f.height);
  if (!f.views.empty()) {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    drawRuns(0, worldCount, f.views.front().viewProjection);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);

  // Resolve a multisampled scene (and leave multisampling behind), then the screen batches in
  // order.
  const Target& shown = I.shown();
  if (!direct && &shown != &I.scene) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, I.scene.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shown.fbo);
    glBlitFramebuffer(0, 0, f.width, f.height, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : shown.fbo);
  // Pixels, origin top left, to clip space.
  drawRuns(worldCount, I.overlayOrder.size(), Mat4::orthographic(0, float(f.width), float(f.height), 0, -1, 1));
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);

  // Show it (drawn straight into the window, it is there already).
  if (!direct) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, shown.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, f.width, f.height, 0, 0, ww > 0 ? ww : f.width, wh > 0 ? wh : f.height,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  I.overlayDraws = I.draws;
  I.haveFrame = !direct;
  if (I.frameNo % 60 == 0) I.evict();
  surface_.present();
}

}  // namespace platform
