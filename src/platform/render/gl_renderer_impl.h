#pragma once
// The OpenGL backend's state (GlRenderer::Impl): its programs, GPU caches and targets, what
// the passes share while they draw, and the drawing thread. Internal to the OpenGL backend.

#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "platform/render/drawing_thread.h"
#include "platform/render/gl_caches.h"
#include "platform/render/gl_programs.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/gl_targets.h"

namespace platform {

struct GlRenderer::Impl : gl::GlPrograms, gl::GlCaches, gl::GlTargets {
  std::vector<GLsizei> rangeCounts;
  std::vector<const void*> rangeOffsets;
  GLuint emptyVao = 0;
  GLuint overlayVao = 0, overlayVbo = 0, overlayIbo = 0;
  std::vector<const DrawBatch*> overlayOrder;
  std::vector<DrawVertex> overlayVertices;
  std::vector<uint32_t> overlayIndices;
  std::vector<size_t> overlayFirst;  // per batch of overlayOrder (and one past): its first index
  int maxSamples = 0;
  bool haveFrame = false;
  int draws = 0;
  size_t tris = 0;
  // Mesa's software renderer (llvmpipe) bins what it is given and rasterises it on its own
  // threads only when it is flushed. Flushed every kFlushTriangles, it rasterises the start
  // of a frame while it is given the rest. A tiling GPU would store and load its tiles again
  // at each flush, so only that renderer gets them.
  static constexpr size_t kFlushTriangles = 3000;
  bool flushInParts = false;
  size_t flushedAt = 0;  // tris at the last flush
  // The window's depth bits: with 24 or more a plain (not multisampled) frame is drawn
  // straight into the window, unless frames are kept (GlRenderer::keepFrames).
  int windowDepth = 0;
  bool keep = true;
  bool direct = false;  // GL side: the frame being drawn goes straight into the window
  // What the last frame's passes drew (published to stats_ on the main side).
  int sceneDraws = 0, overlayDraws = 0;
  size_t sceneTris = 0;

  // Drawing on a thread of its own (GlRenderer::drawOnThread): the thread, and the job the
  // frame being prepared hands it.
  std::unique_ptr<gl::DrawingThread> thread;
  std::shared_ptr<gl::Job> job;

  // Draws item i's mesh (bound) as its pass keeps it, and flushes the software renderer
  // every kFlushTriangles (flushInParts).
  void drawParts(const gl::GpuMesh& g, uint32_t i, const DrawRanges& parts) {
    drawRanges(g, i, parts);
    if (flushInParts && tris - flushedAt >= kFlushTriangles) {
      glFlush();
      flushedAt = tris;
    }
  }

  // Item i's mesh, whole or the ranges its pass keeps of it: one call for all of them where
  // the context has glMultiDrawElements (OpenGL ES 3.0 has not).
  void drawRanges(const gl::GpuMesh& g, uint32_t i, const DrawRanges& parts) {
    ++draws;
    if (parts.whole(i)) {
      glDrawElements(GL_TRIANGLES, GLsizei(g.indexCount), GL_UNSIGNED_INT, nullptr);
      tris += g.indexCount / 3;
      return;
    }
    rangeCounts.clear();
    rangeOffsets.clear();
    for (uint32_t k = 0; k < parts.count[i]; ++k) {
      const DrawRanges::Range& r = parts.ranges[parts.first[i] + k];
      rangeCounts.push_back(GLsizei(r.indexCount));
      rangeOffsets.push_back(reinterpret_cast<const void*>(uintptr_t(r.firstIndex) * 4));
      tris += r.indexCount / 3;
    }
    if (gles) {
      for (size_t k = 0; k < rangeCounts.size(); ++k)
        glDrawElements(GL_TRIANGLES, rangeCounts[k], GL_UNSIGNED_INT, rangeOffsets[k]);
      draws += int(rangeCounts.size()) - 1;
    } else {
      glMultiDrawElements(GL_TRIANGLES, rangeCounts.data(), GL_UNSIGNED_INT, rangeOffsets.data(),
                          GLsizei(rangeCounts.size()));
    }
  }
};

}  // namespace platform
