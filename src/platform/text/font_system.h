#pragma once
// Fonts and text: finds the faces through fontconfig (a Latin, Turkish, Cyrillic and
// Arabic face, DejaVu Sans, and a Chinese one, WenQuanYi Micro Hei), picks a face per
// character run (the first face that has the character), shapes and lays out strings and
// caches the results, and owns the glyph atlas the drawing samples. Needs no GPU: headless
// runs and tests shape and lay out the same way.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/glyph_atlas.h"
#include "platform/text/text_layout.h"

namespace platform {

struct FaceInfo {
  std::string path;
  int index = 0;  // face index within the file (collections)
  std::string family;
};

// A glyph as the shaper returns it, in pixels.
struct ShapedGlyph {
  uint32_t glyph = 0;
  uint32_t cluster = 0;                         // index of the first code point of its cluster (in the input)
  float advance = 0, offsetX = 0, offsetY = 0;  // pixels; offsetY up
};

// A rasterised glyph: where it sits in the atlas and its bearing, in atlas pixels.
struct GlyphBitmap {
  AtlasSlot slot;
  int left = 0, top = 0;  // from the pen position to the bitmap's top left (top: up)
};

class FontSystem {
 public:
  // Looks the default faces up; ok() tells whether a usable face was found.
  FontSystem();
  ~FontSystem();
  FontSystem(const FontSystem&) = delete;
  FontSystem& operator=(const FontSystem&) = delete;

  bool ok() const { return !faces_.empty(); }
  int faceCount() const { return int(faces_.size()); }
  const FaceInfo& faceInfo(int face) const;
  // Adds a face file at the end of the fallback order; returns its index or -1.
  int addFace(const std::string& path, int index = 0);

  // The laid-out text, from the cache when this text and style were laid out before.
  // Without a usable face the layout is empty (and counts the characters as missing).
  std::shared_ptr<const TextLayout> layout(std::string_view utf8, const TextStyle& style);
  GlyphAtlas& atlas() { return atlas_; }
  const GlyphAtlas& atlas() const { return atlas_; }
  size_t cachedLayouts() const { return cache_.size(); }

  // ---- building blocks (used by the layout; exposed for tests) ----
  // First face that has the code point, `preferred` first when it has it; 0 when none.
  int faceFor(uint32_t cp, int preferred = -1) const;
  bool hasGlyph(int face, uint32_t cp) const;
  // Shapes cps[start, start+length) of `context` (the whole paragraph, so that letters
  // join across run edges) with one face, direction and script (ISO 15924 tag as HarfBuzz
  // packs it; 0 = guess).
  std::vector<ShapedGlyph> shape(int face, const std::vector<uint32_t>& context, size_t start, size_t length, bool rtl,
                                 uint32_t script, float pixelSize, const std::string& language);
  // Script of a code point (HarfBuzz tag); common and inherited characters return 0.
  static uint32_t scriptOf(uint32_t cp);
  // Line metrics of a face at a size, pixels.
  struct Metrics {
    float ascender = 0, descender = 0, lineHeight = 0;
  };
  Metrics metrics(int face, float pixelSize) const;
  // Rasterises a glyph at `pixelSize` (whole pixels) into the atlas (once; cached).
  const GlyphBitmap& glyphBitmap(int face, uint32_t glyph, int pixelSize);

  // Largest em size rasterised as is; larger texts scale bitmaps up (pixels).
  static constexpr int kMaxRasterSize = 256;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<FaceInfo> faces_;
  GlyphAtlas atlas_;
  std::unordered_map<uint64_t, GlyphBitmap> glyphs_;
  std::unordered_map<std::string, std::shared_ptr<const TextLayout>> cache_;
};

// Lays a string out without the cache (FontSystem::layout caches around it).
std::shared_ptr<TextLayout> buildLayout(FontSystem& fonts, std::string_view utf8, const TextStyle& style);

}  // namespace platform
