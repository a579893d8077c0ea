#pragma once
// The OpenGL backend's programs: compiling and linking, the uniforms each program resolves
// once into slots, and the lit program's switches. Internal to the OpenGL backend.

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/core/math.h"

namespace platform::gl {

// The uniforms of the backend's programs, by slot; a program resolves each one's location
// when it is linked (-1 where it has none, which glUniform* ignores).
enum Uniform : int {
  uModelViewProj, uViewProj, uShadowMatrix, uEye, uHemiBase, uHemiSlope, uSkyTop, uSkyHorizon, uSunDir,
  uSunColor, uFogColor, uFogScale, uShadowMap, uMainTex, uShadowTexel, uFaintestShine, uLampPos, uLampColor,
  uLampInverseRange, uInvViewProj, uGround, uFog, uColor, uGloss, uWaveMatrix, uWaveMatrix2, uModel,
  uNormalMatrix, uTex, uTexMode, uMvp,
  kUniformCount
};

struct Program {
  GLuint id = 0;
  uint64_t viewStamp = 0;  // the view whose uniforms it holds
  // The model matrix it holds (uModel, uNormalMatrix): most items are batches in world space,
  // and a uniform set again to the same value still costs the driver a state change per draw.
  Mat4 model;
  bool holdsModel = false;
  // The lamps it holds this view (bits of RenderFrame::lamps), ~0u: none set yet.
  uint32_t lamps = ~0u;
  GLint slots[kUniformCount] = {};
  GLint loc(Uniform u) const { return slots[u]; }
};

// Links `vs` and `fs` under `version` into prog and resolves its uniforms; false with the
// driver's log added to `err` when either stage or the link fails.
bool link(Program& prog, const char* vs, const char* fs, const char* version, std::string& err);

inline void setVec3(Program& p, Uniform n, Vec3 v) { glUniform3f(p.loc(n), v.x, v.y, v.z); }
inline void setColor3(Program& p, Uniform n, Color c) { glUniform3f(p.loc(n), c.r, c.g, c.b); }
inline void setMat4(Program& p, Uniform n, const Mat4& m) { glUniformMatrix4fv(p.loc(n), 1, GL_FALSE, m.m); }

// The switches of a lit program (see glsl::kLitFragment).
struct LitVariant {
  int shadowMode = 0;  // 0 none, 1 one filtered tap, 2 nine
  // The lamps it loops over, 0..RenderFrame::kMaxLamps: a count fixed in the shader, as the
  // software renderer runs every branch of a loop over a uniform count whatever it holds.
  int lamps = 0;
  bool water = false, unlit = false, specular = false, fog = false, card = false;
  bool textured = false;     // the material's "_MainTex" times its colour
  bool vertexGloss = false;  // glossiness in the first texture coordinate (MergedParts::painted)
  // 0 lit on each pixel; 1 at the corners (the cheap look); 2 all but the sun at the corners.
  int vertexLit = 0;
  int key() const {
    return shadowMode | int(water) << 2 | int(unlit) << 3 | int(specular) << 4 | lamps << 5 | int(fog) << 8 |
           int(card) << 9 | int(textured) << 10 | int(vertexGloss) << 11 | int(vertexLit) << 12;
  }
  std::string defines() const {
    auto def = [](const char* name, int v) { return std::string("#define ") + name + " " + std::to_string(v) + "\n"; };
    return def("SHADOW_MODE", shadowMode) + def("WATER", water) + def("UNLIT", unlit) + def("SPECULAR", specular) +
           def("LAMPS", lamps) + def("FOG", fog) + def("CARD", card) + def("TEXTURED", textured) +
           def("VERTEX_GLOSS", vertexGloss) + def("VERTEX_LIT", vertexLit);
  }
};

// The backend's programs: the shadow, sky and overlay ones, and the lit ones by variant.
struct GlPrograms {
  const char* version = "#version 330 core\n";
  bool gles = false;
  Program shadow, sky, overlay;
  std::unordered_map<int, Program> lit;  // by LitVariant::key, built on first use
  std::string litError;

  // The lit program of a variant; nullptr when it does not build (litError says why).
  Program* litProgram(const LitVariant& v);
};

}  // namespace platform::gl
