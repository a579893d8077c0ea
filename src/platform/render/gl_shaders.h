#pragma once
// GLSL sources of the OpenGL backend. They are written once for GLSL 3.30 core and GLSL ES
// 3.00: the backend prepends the version line of the context it runs on, and the bodies
// use only what both take (in/out, texture(), layout locations, precision statements, no
// uniform initialisers).

namespace platform::glsl {

// Lit surfaces: sun (Lambert + Blinn specular), ambient with a sky/ground tint, up to four
// point lamps, the sun's shadow map, fog, and the water variant's scrolling waves. Each
// feature is a compile-time switch the backend defines before the source (SHADOW_MODE 0, 1
// or 2, VERTEX_LIT 0, 1 or 2, WATER, UNLIT, SPECULAR, LAMPS, FOG, CARD, TEXTURED, VERTEX_GLOSS
// as 0 or 1): a software rasteriser runs both sides of a branch on a uniform under a mask, so
// what a surface does not use must not be in its program at all. VERTEX_LIT 1 is the cheap
// look: the light and the fog worked out at the corners, each pixel only their blend (times
// the texture), without highlights or shadows; 2 works out all but the sun at the corners
// (the lamps without highlights), the sun with its shadow and highlight on each pixel.
// kLitLighting goes before either stage: the light and fog both work out, on a pixel or on a
// corner.
extern const char* const kLitLighting;
extern const char* const kLitVertex;
extern const char* const kLitFragment;
// Depth only, for the shadow map.
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
// The sky dome as a full-screen triangle behind everything.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// Text, UI and GUI batches: coloured, optionally textured (RGBA or coverage). A vertex whose
// u is kOverlayNoTexture is plain colour whatever the draw's texture.
inline constexpr float kOverlayNoTexture = -2;
extern const char* const kOverlayVertex;
extern const char* const kOverlayFragment;

}  // namespace platform::glsl
