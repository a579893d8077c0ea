/*
 * Joins shader source pieces into GL programs and looks up each uniform's location once, so that
 * draws only index an array. link() builds one program from two stages; litProgram() calls it on
 * the first request for a variant and answers later ones from its map, failed builds included.
 * Both need a current GL context.
 */
#include "platform/render/gl_programs.h"

#include "platform/render/gl_shaders.h"

namespace platform::gl {

namespace {

// Indexed by the Uniform enum, so the order here must match it: a swapped pair would send values
// to the wrong uniform.
const char* const kUniformNames[kUniformCount] = {
    "uModelViewProj", "uViewProj", "uShadowMatrix", "uEye", "uHemiBase", "uHemiSlope", "uSkyTop", "uSkyHorizon",
    "uSunDir", "uSunColor", "uFogColor", "uFogScale", "uShadowMap", "uMainTex", "uShadowTexel", "uFaintestShine",
    "uLampPos", "uLampColor", "uLampInverseRange", "uInvViewProj", "uGround", "uFog", "uColor", "uGloss",
    "uWaveMatrix", "uWaveMatrix2", "uModel", "uNormalMatrix", "uTex", "uTexMode", "uMvp"};

GLuint compile(GLenum type, const std::string& src, std::string& err) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint okFlag = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &okFlag);
  if (!okFlag) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    err += log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

bool link(Program& prog, const char* vs, const char* fs, const char* version, std::string& err) {
  GLuint v = compile(GL_VERTEX_SHADER, std::string(version) + vs, err);
  GLuint f = compile(GL_FRAGMENT_SHADER, std::string(version) + fs, err);
  if (!v || !f) return false;
  prog.id = glCreateProgram();
  glAttachShader(prog.id, v);
  glAttachShader(prog.id, f);
  glLinkProgram(prog.id);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint okFlag = 0;
  glGetProgramiv(prog.id, GL_LINK_STATUS, &okFlag);
  if (!okFlag) {
    char log[2048] = {};
    glGetProgramInfoLog(prog.id, sizeof log, nullptr, log);
    err += log;
    return false;
  }
  for (int u = 0; u < kUniformCount; ++u) prog.slots[u] = glGetUniformLocation(prog.id, kUniformNames[u]);
  return true;
}

Program* GlPrograms::litProgram(const LitVariant& v) {
  auto it = lit.find(v.key());
  if (it != lit.end()) return it->second.id ? &it->second : nullptr;
  // References into an unordered_map survive rehashing, so the pointers handed out earlier stay
  // valid as more variants are added.
  Program& p = lit[v.key()];
  std::string head = std::string(version) + v.defines() + glsl::kLitLighting;
  if (!link(p, glsl::kLitVertex, glsl::kLitFragment, head.c_str(), litError)) {
    // A failed link leaves its id in the program; zeroing it makes the map entry remember the
    // failure, so the variant is not built again.
    p.id = 0;
    return nullptr;
  }
  return &p;
}


}  // namespace platform::gl
