// The OpenGL backend's scene pass: the targets of the frame, the sun's shadow map, then each
// view cleared and its items drawn with the lit programs, the sky after the opaque ones.

#include <algorithm>
#include <bit>

#include "platform/render/gl_renderer_impl.h"

namespace platform {

using namespace gl;

namespace {

// Bit k set where lamps[k] (of the first RenderFrame::kMaxLamps, as many as the lit shader
// holds) reaches into `b`: the box's nearest point lies within its range.
uint32_t lampsReaching(const std::vector<LightData>& lamps, const Bounds& b) {
  uint32_t mask = 0;
  for (size_t k = 0; k < lamps.size() && k < size_t(RenderFrame::kMaxLamps); ++k) {
    const LightData& l = lamps[k];
    const Vec3 c{std::clamp(l.position.x, b.min.x, b.max.x), std::clamp(l.position.y, b.min.y, b.max.y),
                 std::clamp(l.position.z, b.min.z, b.max.z)};
    if ((c - l.position).lengthSquared() < l.range * l.range) mask |= 1u << k;
  }
  return mask;
}

// The lit shader's ambient light as base + slope * n.y for a surface of unit normal n:
// ambient * (0.65 + 0.35 * hemi / max(sky top's red, green, 0.05)), where hemi runs from the
// ground's colour facing down to the sky top's facing up.
void hemisphereAmbient(const SceneLook& L, Color& base, Color& slope) {
  const float top = std::max(std::max(L.skyTop.r, L.skyTop.g), 0.05f);
  auto channel = [&](float ambient, float sky, float ground, float& b, float& s) {
    const float k = ambient * 0.35f / top;
    b = ambient * 0.65f + k * (sky + ground) * 0.5f;
    s = k * (sky - ground) * 0.5f;
  };
  channel(L.ambient.r, L.skyTop.r, L.skyGround.r, base.r, slope.r);
  channel(L.ambient.g, L.skyTop.g, L.skyGround.g, base.g, slope.g);
  channel(L.ambient.b, L.skyTop.b, L.skyGround.b, base.b, slope.b);
  base.a = slope.a = 1;
}

// The glossiness below which quality 1 draws no highlight.
constexpr float kFaintestShine = 0.08f;

// What every view of a frame is lit by.
struct SceneLight {
  Color sunColor;
  Vec3 sunDir;
  Color hemiBase, hemiSlope;
  Mat4 shadowMatrix;  // from the world to the shadow map's texture coordinates and depth (0..1 each)
  int shadowMode;     // of the lit programs of surfaces that receive shadows: 0 none, 1 one tap, 2 nine
};

// One view's drawing: its items in order with the lit programs, the sky once the opaque ones
// are drawn, and the state it binds on the way.
class ViewPass {
 public:
  ViewPass(GlRenderer::Impl& impl, const RenderFrame& f, const ViewData& v, const SceneLight& light, bool shadows,
           uint64_t viewStamp)
      : I(impl), f(f), v(v), light(light), shadows(shadows), viewStamp(viewStamp) {}

  void draw() {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadows ? I.shadowTex : 0);
    for (uint32_t i : v.visible) drawItem(i);
    if (!skyDrawn) drawSky();
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }

 private:
  // Binds the lit program of a variant, with this view's uniforms set on its first use.
  Program* useLit(const LitVariant& variant) {
    Program* P = I.litProgram(variant);
    if (!P) return nullptr;
    if (P != bound) glUseProgram(P->id);
    bound = P;
    if (P->viewStamp == viewStamp) return P;
    const SceneLook& L = f.look;
    P->viewStamp = viewStamp;
    setMat4(*P, uViewProj, v.viewProjection);
    setMat4(*P, uShadowMatrix, light.shadowMatrix);
    setVec3(*P, uEye, v.eye);
    setColor3(*P, uHemiBase, light.hemiBase);
    setColor3(*P, uHemiSlope, light.hemiSlope);
    setColor3(*P, uSkyTop, L.skyTop);
    setColor3(*P, uSkyHorizon, L.skyHorizon);
    setVec3(*P, uSunDir, light.sunDir);
    setColor3(*P, uSunColor, light.sunColor);
    setColor3(*P, uFogColor, L.fogColor);
    glUniform1f(P->loc(uFogScale), L.fogDensity * L.fogDensity * 1.44269504f);
    P->lamps = ~0u;
    glUniform1i(P->loc(uShadowMap), 0);
    glUniform1i(P->loc(uMainTex), 1);
    glUniform1f(P->loc(uShadowTexel), shadows ? 1.0f / float(I.shadowSize) : 0.0f);
    glUniform1f(P->loc(uFaintestShine), f.quality == 1 ? kFaintestShine : 0.0f);
    return P;
  }

  // Hands the bound program the lamps of `mask` (bits of f.lamps), packed from slot 0 (as
  // many as its variant loops over).
  void setLamps(Program& P, uint32_t mask) {
    if (P.lamps == mask) return;
    P.lamps = mask;
    float pos[3 * RenderFrame::kMaxLamps], color[3 * RenderFrame::kMaxLamps], inverseRange[RenderFrame::kMaxLamps];
    int n = 0;
    for (size_t k = 0; k < f.lamps.size(); ++k) {
      if (!(mask >> k & 1)) continue;
      const LightData& l = f.lamps[k];
      const float at[3] = {l.position.x, l.position.y, l.position.z}, c[3] = {l.color.r, l.color.g, l.color.b};
      std::copy(at, at + 3, pos + 3 * n);
      std::copy(c, c + 3, color + 3 * n);
      inverseRange[n] = 1 / std::max(l.range, 1e-4f);
      ++n;
    }
    if (n == 0) return;
    glUniform3fv(P.loc(uLampPos), n, pos);
    glUniform3fv(P.loc(uLampColor), n, color);
    glUniform1fv(P.loc(uLampInverseRange), n, inverseRange);
  }

  void drawSky() {
    if (v.clearMode != ClearMode::Sky) return;
    const SceneLook& L = f.look;
    glUseProgram(I.sky.id);
    setMat4(I.sky, uInvViewProj, v.viewProjection.inverse());
    setColor3(I.sky, uSkyTop, L.skyTop);
    setColor3(I.sky, uSkyHorizon, L.skyHorizon);
    setColor3(I.sky, uGround, L.skyGround);
    setVec3(I.sky, uSunDir, light.sunDir);
    setColor3(I.sky, uSunColor, light.sunColor);
    glUniform1i(I.sky.loc(uFog), L.fog ? 1 : 0);
    setColor3(I.sky, uFogColor, L.fogColor);
    // Drawn after the opaque items at the far plane so that covered pixels are skipped.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glBindVertexArray(I.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++I.draws;
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    bound = nullptr;
    boundMat = nullptr;
  }

  // Blending on for the transparent items (which follow the opaque ones), off for the others.
  void blend(bool transparent) {
    if (transparent == blending) return;
    blending = transparent;
    if (blending) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    } else {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    }
  }

  // The lit program an item draws with at the frame's quality.
  LitVariant variantOf(const DrawItem& it, const Image* mainTex) const {
    const std::string& shader = it.material->shader();
    LitVariant variant;
    variant.water = shader == shaders::Water;
    variant.unlit = shader == shaders::Unlit;
    variant.card = shader == shaders::Card;
    variant.shadowMode = it.receiveShadows && !variant.unlit ? light.shadowMode : 0;
    // Quality 0 is the cheap look: no highlights but on water, whose shine is its look, and
    // the light and fog worked out at the corners, which the ground and the track are fine
    // enough for (a 2.5 m grid, 2 by 0.5 m near). Quality 1 works out only the sun on each
    // pixel, its shadow and highlight, and the lamps give no highlights; quality 2 all of it.
    variant.specular = !variant.unlit && (variant.water || f.quality >= 1);
    variant.vertexLit = variant.water || f.quality >= 2 ? 0 : f.quality == 0 ? 1 : 2;
    variant.fog = f.look.fog;
    variant.textured = mainTex && !mainTex->empty();
    variant.vertexGloss = it.merged >= 0 && f.merged[size_t(it.merged)].painted;
    // A matte surface's highlight is a faint sheen, under a twelfth of the sun's light and
    // spread wide; quality 1 leaves it out (the dry ground, grass, bark and stones), on
    // merged parts in the shader (uFaintestShine).
    if (f.quality == 1 && variant.specular && !variant.water && !variant.vertexGloss &&
        glossOf(*it.material) < kFaintestShine)
      variant.specular = false;
    return variant;
  }

  // The item's material on the bound program P: its colour, gloss, waves and texture.
  void bindMaterial(const DrawItem& it, const LitVariant& variant, const Image* mainTex) {
    Vec4 c = it.material->getVector("_Color");
    glUniform4f(P->loc(uColor), c.x, c.y, c.z, c.w);
    glUniform1f(P->loc(uGloss), glossOf(*it.material));
    if (variant.water) {
      setMat4(*P, uWaveMatrix, it.material->getMatrix("_WaveMatrix"));
      setMat4(*P, uWaveMatrix2, it.material->getMatrix("_WaveMatrix2"));
    }
    if (variant.textured) {
      // Unit 1: unit 0 holds the shadow map.
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, I.texture(*mainTex));
      glActiveTexture(GL_TEXTURE0);
    }
  }

  void drawItem(uint32_t i) {
    const DrawItem& it = f.items[i];
    if (it.transparent && !skyDrawn) {
      drawSky();
      skyDrawn = true;
    }
    blend(it.transparent);
    const Image* mainTex = it.material->getTexture("_MainTex");
    LitVariant variant = variantOf(it, mainTex);
    // Lamps light only what lies within their range: each draw loops over the lamps that
    // reach it, and a surface out of every lamp's reach (most of a night's terrain and
    // forest) is drawn without the loop.
    const uint32_t lamps = variant.unlit ? 0 : lampsReaching(f.lamps, it.worldBounds);
    variant.lamps = std::popcount(lamps);
    Program* want = useLit(variant);
    if (!want) return;
    if (want != P || it.material != boundMat) {
      P = want;
      boundMat = it.material;
      bindMaterial(it, variant, mainTex);
    }
    const GpuMesh& g = I.buffersOf(it);
    if (!g.vao) return;
    if (!P->holdsModel || !(P->model == it.model)) {
      setMat4(*P, uModel, it.model);
      float nm[9];
      normalMatrix(it.model, nm);
      glUniformMatrix3fv(P->loc(uNormalMatrix), 1, GL_FALSE, nm);
      P->model = it.model;
      P->holdsModel = true;
    }
    if (lamps) setLamps(*P, lamps);
    glBindVertexArray(g.vao);
    I.drawParts(g, i, v.parts);
  }

  GlRenderer::Impl& I;
  const RenderFrame& f;
  const ViewData& v;
  const SceneLight& light;
  const bool shadows;
  const uint64_t viewStamp;
  Program* bound = nullptr;  // the program in use
  Program* P = nullptr;      // the program whose material is boundMat
  const Material* boundMat = nullptr;
  bool blending = false, skyDrawn = false;
};

}  // namespace

// The scene's target: the window itself (direct), or an offscreen one, multisampled at
// quality 2 where the driver can.
unsigned GlRenderer::sceneTarget(const RenderFrame& f) {
  Impl& I = *impl_;
  int samples = f.quality >= 2 ? std::min(4, I.maxSamples) : 0;
  if (I.direct) {
    I.scene.release();
    I.resolved.release();
    return 0;
  }
  if (!I.scene.ensure(f.width, f.height, samples, true) && samples > 0) I.scene.ensure(f.width, f.height, 0, true);
  // A multisampled scene is resolved into a plain target for the screen batches; a plain
  // one takes them itself, which spares a copy of the whole picture every frame.
  if (I.scene.samples > 0)
    I.resolved.ensure(f.width, f.height, 0, false);
  else
    I.resolved.release();
  return I.scene.fbo;
}

// The sun's shadow map from the frame's casters; false when there are none.
bool GlRenderer::shadowPass(const RenderFrame& f) {
  Impl& I = *impl_;
  if (f.shadowCasters.empty()) return false;
  int size = f.quality >= 2 ? 2048 : 1024;
  I.ensureShadowMap(size);
  glBindFramebuffer(GL_FRAMEBUFFER, I.shadowFbo);
  glViewport(0, 0, size, size);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Front faces culled: the back sides write depth, which keeps lit faces free of acne.
  glCullFace(GL_FRONT);
  glUseProgram(I.shadow.id);
  for (uint32_t i : f.shadowCasters) {
    const DrawItem& it = f.items[i];
    const GpuMesh& g = I.buffersOf(it);
    if (!g.vao) continue;
    // One matrix per draw rather than a product per vertex in the shader.
    setMat4(I.shadow, uModelViewProj, f.shadowViewProjection * it.model);
    glBindVertexArray(g.vao);
    I.drawParts(g, i, f.shadowParts);
  }
  glCullFace(GL_BACK);
  return true;
}

void GlRenderer::drawSceneNow(const RenderFrame& f) {
  Impl& I = *impl_;
  ++I.frameNo;
  I.draws = 0;
  I.tris = 0;
  I.flushedAt = 0;
  const GLuint sceneFbo = sceneTarget(f);

  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glDisable(GL_BLEND);

  const bool shadows = shadowPass(f);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glViewport(0, 0, f.width, f.height);
  const SceneLook& L = f.look;
  SceneLight light;
  light.sunColor = f.hasSun ? f.sun.color : Color(0, 0, 0, 1);
  light.sunDir = f.hasSun ? f.sun.direction : Vec3{0, -1, 0};
  hemisphereAmbient(L, light.hemiBase, light.hemiSlope);
  light.shadowMatrix = Mat4::trs({0.5f, 0.5f, 0.5f}, Quat{}, {0.5f, 0.5f, 0.5f}) * f.shadowViewProjection;
  light.shadowMode = shadows ? (f.quality >= 2 ? 2 : 1) : 0;

  bool first = true;
  uint64_t viewStamp = I.frameNo << 8;
  if (f.views.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (const ViewData& v : f.views) {
    // The first view, and each that does not draw over the last, starts from its clear colour.
    if (first || v.clearMode != ClearMode::DepthOnly) {
      Color c = v.clearMode == ClearMode::SolidColor ? v.clearColor : L.skyHorizon;
      glClearColor(c.r, c.g, c.b, 1);
      glDepthMask(GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      glDepthMask(GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    first = false;
    ViewPass(I, f, v, light, shadows, ++viewStamp).draw();
  }
  glBindVertexArray(0);
  I.sceneDraws = I.draws;
  I.sceneTris = I.tris;
}

}  // namespace platform
