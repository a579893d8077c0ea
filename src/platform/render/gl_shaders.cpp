/*
 * Holds the GLSL text of the backend's four kinds of program: lit surfaces, the depth pass for the
 * sun's shadow, the sky and the 2D overlay. A lit stage is put together from the switch
 * definitions, the shared lighting functions and then its own body. Both stages need the same
 * switch values, since these decide which outputs the vertex stage declares and which inputs the
 * fragment stage expects. The depth pass has to be drawn before lit surfaces that sample
 * uShadowMap. Water mirrors uSkyTop and uSkyHorizon, so it matches the sky only when both programs
 * are given the same colours.
 */
#include "platform/render/gl_shaders.h"

namespace platform::glsl {

// The lit stages take their float precision, uEye and the sun and fog uniforms from this text, so
// neither compiles without it. Every switch tested must be defined, as 0 when off, because GLSL
// does not read an unknown name in #if as 0. LAMPS may not exceed 4, the size of the arrays. In
// the lamp loop d2 * inv is the distance, so a lamp of range 10 seen from 5 away gives 1 - 0.5,
// squared to 0.25; the 1e-8 floor avoids a division by zero at the lamp itself. Fog of density
// 0.01 at distance 100 leaves exp(-1), about 0.37.
const char* const kLitLighting = R"(
precision highp float;
uniform vec3 uEye;
uniform vec3 uHemiBase;
uniform vec3 uHemiSlope;
uniform vec3 uSunDir;       // direction the light travels
uniform vec3 uSunColor;     // zero when there is no sun
uniform vec3 uLampPos[4];
uniform vec3 uLampColor[4];
uniform float uLampInverseRange[4];
uniform vec3 uFogColor;
uniform float uFogScale;    // density^2 * log2(e)

// The light falling on a surface of unit normal n at `world` but the sun's: hemisphere
// ambient and the LAMPS lamps that reach the draw (packed from the first). Lit on each pixel
// with SPECULAR, the lamps' highlights for `gloss` (0 matte .. 1 shiny) are added to
// `specular`.
vec3 ambientAt(vec3 n, vec3 world, float gloss, inout vec3 specular) {
  // Hemisphere ambient: the sky lights what faces up, the ground what faces down; linear
  // in n.y, with its two terms worked out once per view (hemisphereAmbient()).
  vec3 light = uHemiBase + uHemiSlope * n.y;
#if LAMPS > 0
#if SPECULAR && VERTEX_LIT == 0
  vec3 toEye = normalize(uEye - world);
#endif
  for (int i = 0; i < LAMPS; ++i) {
    vec3 d = uLampPos[i] - world;
    float d2 = dot(d, d);
    float inv = inversesqrt(max(d2, 1e-8));
    float fall = clamp(1.0 - d2 * inv * uLampInverseRange[i], 0.0, 1.0);
    fall *= fall;
    vec3 l = d * inv;
    light += uLampColor[i] * max(dot(n, l), 0.0) * fall;
#if SPECULAR && VERTEX_LIT == 0
    // The 32nd power by squaring.
    float s = max(dot(n, normalize(l + toEye)), 0.0);
    s *= s;
    s *= s;
    s *= s;
    s *= s;
    s *= s;
    specular += uLampColor[i] * s * gloss * fall;
#endif
  }
#endif
  return light;
}

// The sun's light on the same surface, `sh` of it getting through; with SPECULAR its
// highlight is added to `specular`.
vec3 sunAt(vec3 n, vec3 world, float sh, float gloss, inout vec3 specular) {
  float ndl = max(dot(n, -uSunDir), 0.0);
#if SPECULAR
  vec3 toEye = normalize(uEye - world);
  vec3 h = normalize(toEye - uSunDir);
  float power = mix(8.0, 128.0, gloss);
  // cos^power as exp(power * (cos - 1)), through exp2: ln(cos) is cos - 1 where the
  // highlight lies, and both are nil farther out. Times gloss they differ by under 1/400 of
  // the sun's light, and each pixel is spared a logarithm.
  float shine = exp2(power * 1.4426950 * (max(dot(n, h), 0.0) - 1.0));
  specular += uSunColor * shine * gloss * sh * step(0.0, ndl);
#endif
  return uSunColor * ndl * sh;
}

// How much of a surface at `world` shows through the fog: exp(-(density * distance)^2), as
// exp2 of the squared distance times uFogScale.
float fogAt(vec3 world) {
  vec3 r = uEye - world;
  return clamp(exp2(-uFogScale * dot(r, r)), 0.0, 1.0);
}
)";

// With VERTEX_LIT 1 the sun is taken at full strength and gloss 0, so no shadow or highlight is
// worked out. The fog's own colour travels apart in vFogged when there is a texture, which would
// otherwise tint it; untextured, it is added here. CARD reads aUv.x as a sideways offset in world
// units and moves the corner before light, fog and shadow are worked out; an eye straight above
// falls back to a fixed direction, as a zero vector cannot be normalised. The shadow bias runs
// from 0.0015 facing the sun to 0.0055 edge-on.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
out vec2 vUv;
#if VERTEX_LIT == 1
// Lit at the corners: the colour as lit (and fogged, but for the texture's share), and with
// a texture what the fog adds over it.
uniform vec4 uColor;
out vec4 vLit;
out vec3 vFogged;
#else
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
#if SHADOW_MODE > 0
out vec3 vShadow;
#endif
#if VERTEX_LIT == 2
// All but the sun's light, and the share that shows through the fog, at the corners.
out vec3 vAmbient;
out float vFog;
#endif
#endif
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
#if CARD
  // Turned about the vertical to face the eye: right and towards-the-eye in the ground plane.
  vec2 h = uEye.xz - world.xz;
  h = dot(h, h) > 1e-6 ? normalize(h) : vec2(0.0, -1.0);
  vec3 right = vec3(-h.y, 0.0, h.x), towards = vec3(h.x, 0.0, h.y);
  world.xyz += right * aUv.x;
  vec3 normal = right * aNormal.x + vec3(0.0, aNormal.y, 0.0) + towards * aNormal.z;
#else
  vec3 normal = uNormalMatrix * aNormal;
#endif
  vUv = aUv;
#if VERTEX_LIT == 1
  vec4 base = uColor * aColor;
#if UNLIT
  vec3 c = base.rgb;
#else
  vec3 unused = vec3(0.0), n = normalize(normal);
  vec3 c = base.rgb * (ambientAt(n, world.xyz, 0.0, unused) + sunAt(n, world.xyz, 1.0, 0.0, unused));
#endif
#if FOG
  float f = fogAt(world.xyz);
  vFogged = uFogColor * (1.0 - f);
  c *= f;
#else
  vFogged = vec3(0.0);
#endif
#if !TEXTURED
  c += vFogged;
#endif
  vLit = vec4(c, base.a);
#else
#if VERTEX_LIT == 2
  vec3 unused = vec3(0.0);
  vAmbient = ambientAt(normalize(normal), world.xyz, 0.0, unused);
  vFog = fogAt(world.xyz);
#endif
  vNormal = normal;
  vWorld = world.xyz;
  vColor = aColor;
#if SHADOW_MODE > 0
  // The sun's map is an orthographic projection, so where a surface falls on it is affine in
  // the world position and is worked out exactly at the corners. So is the slope-scaled bias
  // against acne: it grows as the surface turns edge-on to the sun, whichever side faces it
  // (the side turned away gets none of the sun, shadowed or not).
  vShadow = (uShadowMatrix * world).xyz;
  vShadow.z -= 0.0015 + 0.004 * (1.0 - abs(dot(normalize(normal), uSunDir)));
#endif
#endif
  gl_Position = uViewProj * world;
}
)";

// Shadows dim the sun alone, and points outside the map count as lit. SHADOW_MODE 2 averages nine
// comparisons, so six lit ones give 0.67. Back faces flip their normal to be lit from the side
// seen, but WATER replaces that normal with one built from the wave slopes; dx and dy in wave()
// are derivatives of a + b and must change with them. Seen from straight above its mean surface,
// water takes 25% sky and keeps its alpha; at a grazing angle it takes 85% and turns opaque.
// Highlights are added after the base colour, so a texture does not tint them.
const char* const kLitFragment = R"(
precision highp sampler2DShadow;
in vec2 vUv;
#if TEXTURED
uniform sampler2D uMainTex;
#endif
layout(location = 0) out vec4 fragColor;

#if VERTEX_LIT == 1
in vec4 vLit;
in vec3 vFogged;
void main() {
#if TEXTURED
  vec4 t = texture(uMainTex, vUv);
  fragColor = vec4(vLit.rgb * t.rgb + vFogged, vLit.a * t.a);
#else
  fragColor = vLit;
#endif
}
#else
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
#if SHADOW_MODE > 0
in vec3 vShadow;
#endif
#if VERTEX_LIT == 2
in vec3 vAmbient;
in float vFog;
#endif
uniform vec4 uColor;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform float uShadowTexel;
uniform sampler2DShadow uShadowMap;
uniform float uGloss;       // 0 matte .. 1 shiny
uniform float uFaintestShine;
uniform mat4 uWaveMatrix;
uniform mat4 uWaveMatrix2;

float shadowFactor() {
#if SHADOW_MODE == 0
  return 1.0;
#else
  vec3 p = vShadow;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
#if SHADOW_MODE == 1
  return texture(uShadowMap, p);
#else
  float s = 0.0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x)
      s += texture(uShadowMap, vec3(p.xy + vec2(float(x), float(y)) * uShadowTexel, p.z));
  return s / 9.0;
#endif
#endif
}

#if WATER
// Height of one wave pattern and its slope, in pattern coordinates.
vec3 wave(vec2 q) {
  const float TAU = 6.2831853;
  float a = sin(TAU * q.x + 1.7 * sin(TAU * q.y));
  float b = sin(TAU * (0.7 * q.y - 0.4 * q.x) + 0.5);
  float dx = cos(TAU * q.x + 1.7 * sin(TAU * q.y)) * TAU
           - cos(TAU * (0.7 * q.y - 0.4 * q.x) + 0.5) * 0.4 * TAU;
  float dy = cos(TAU * q.x + 1.7 * sin(TAU * q.y)) * 1.7 * cos(TAU * q.y) * TAU
           + cos(TAU * (0.7 * q.y - 0.4 * q.x) + 0.5) * 0.7 * TAU;
  return vec3(a + b, dx, dy);
}
#endif

void main() {
  vec4 base = uColor * vColor;
#if TEXTURED
  base *= texture(uMainTex, vUv);
#endif
#if UNLIT
  vec3 c = base.rgb;
#else
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
#if VERTEX_GLOSS
  // Below uFaintestShine a part shines no highlight, as a draw of its own material would not.
  float gloss = vUv.x * step(uFaintestShine, vUv.x);
#else
  float gloss = uGloss;
#endif
#if WATER
  // Two scrolling patterns bend the surface normal; their sum never repeats visibly.
  vec3 toEye = normalize(uEye - vWorld);
  vec2 q1 = (uWaveMatrix * vec4(vWorld.x, vWorld.z, 0.0, 1.0)).xy;
  vec2 q2 = (uWaveMatrix2 * vec4(vWorld.x, vWorld.z, 0.0, 1.0)).xy;
  vec3 w1 = wave(q1), w2 = wave(q2);
  vec2 slope = w1.yz * 0.035 + w2.yz * 0.05;
  n = normalize(vec3(-slope.x, 1.0, -slope.y));
  float fresnel = pow(1.0 - clamp(dot(n, toEye), 0.0, 1.0), 4.0);
  vec3 reflected = mix(uSkyHorizon, uSkyTop, clamp(reflect(-toEye, n).y * 2.0, 0.0, 1.0));
  base.rgb = mix(base.rgb, reflected, 0.25 + 0.6 * fresnel);
  base.a = mix(base.a, 1.0, fresnel);
  gloss = 0.9;
#endif
  vec3 specular = vec3(0.0);
#if VERTEX_LIT == 2
  vec3 light = vAmbient;
#else
  vec3 light = ambientAt(n, vWorld, gloss, specular);
#endif
  light += sunAt(n, vWorld, shadowFactor(), gloss, specular);
  vec3 c = base.rgb * light + specular;
#endif
#if FOG && VERTEX_LIT == 2
  c = mix(uFogColor, c, vFog);
#elif FOG
  c = mix(uFogColor, c, fogAt(vWorld));
#endif
  fragColor = vec4(c, base.a);
}
#endif
)";

// uModelViewProj has to place a point where uShadowMatrix later looks it up, apart from the shift
// into the 0..1 range of texture coordinates and depth. The position sits at location 0 as in
// kLitVertex, so the same vertex layout serves both.
const char* const kShadowVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
uniform mat4 uModelViewProj;
void main() { gl_Position = uModelViewProj * vec4(aPosition, 1.0); }
)";

// The rasteriser writes the depth that the shadow lookup compares; the white output carries no
// information. Nothing is discarded by alpha, so a surface casts the shadow of its whole
// triangles.
const char* const kShadowFragment = R"(
precision highp float;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Needs no vertex attributes, just a draw of three vertices starting at 0: the ids 0, 1 and 2 give
// the corners (-1,-1), (3,-1) and (-1,3). Depth comes out as exactly 1, so a depth test against a
// buffer cleared to 1 must accept equal values. Subtracting the near point from the far one
// cancels the eye's position, leaving a direction of any length.
const char* const kSkyVertex = R"(
precision highp float;
uniform mat4 uInvViewProj;
// The ray from the near plane to the far one through this point of the screen: affine in
// the screen's coordinates under a perspective (or orthographic) projection, so it is
// interpolated without perspective and each pixel is spared two matrix products.
noperspective out vec3 vRay;
void main() {
  // One triangle covering the screen, at the far plane.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
  vRay = b.xyz / b.w - a.xyz / a.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The ground colour is reached in full at up = -1/6. Fog covers the horizon wholly and is gone
// where up is 0.2 either way. The sun is added after the fog and so is not dimmed by it. The
// powers add up as 3 * 256 + 128 + 4 = 900 and 16 + 8 = 24; five degrees off the sun the disc's
// term has dropped to about 0.03 while the halo's is still 0.91, before their weights.
const char* const kSkyFragment = R"(
precision highp float;
noperspective in vec3 vRay;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uFog;
uniform vec3 uFogColor;
layout(location = 0) out vec4 fragColor;
void main() {
  vec3 d = normalize(vRay);
  float up = d.y;
  vec3 c = up >= 0.0 ? mix(uSkyHorizon, uSkyTop, pow(clamp(up, 0.0, 1.0), 0.6))
                     : mix(uSkyHorizon, uGround, clamp(-up * 6.0, 0.0, 1.0));
  if (uFog == 1) c = mix(uFogColor, c, clamp(abs(up) * 5.0, 0.0, 1.0));
  // The sun: a small bright disc with a soft halo.
  float s = max(dot(d, -uSunDir), 0.0);
  // s^900 and s^24 by squaring: a handful of products where pow() costs a logarithm and an
  // exponential per pixel.
  float s4 = s * s;
  s4 *= s4;
  float s8 = s4 * s4, s16 = s8 * s8;
  float s128 = s16 * s16;
  s128 *= s128;
  s128 *= s128;
  float s256 = s128 * s128;
  c += uSunColor * (s256 * s256 * s256 * s128 * s4 * 2.0 + s16 * s8 * 0.18);
  fragColor = vec4(c, 1.0);
}
)";

// Attribute locations differ from the lit layout: 1 is the texture coordinate and 2 the colour,
// with no normal.
const char* const kOverlayVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";

const char* const kOverlayFragment = R"(
precision highp float;
precision highp sampler2D;
in vec2 vUv;
in vec4 vColor;
uniform int uTexMode;  // 0 plain colour, 1 RGBA texture, 2 coverage in the red channel
uniform sampler2D uTex;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 c = vColor;
  // u = -2 (kOverlayNoTexture) on every corner marks a plain-colour triangle; texture
  // coordinates lie in 0..1.
  int mode = vUv.x < -1.0 ? 0 : uTexMode;
  if (mode == 1) c *= texture(uTex, vUv);
  else if (mode == 2) c.a *= texture(uTex, vUv).r;
  if (c.a <= 0.002) discard;
  fragColor = c;
}
)";

}  // namespace platform::glsl
