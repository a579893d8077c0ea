/*
 * Loads font faces through fontconfig and FreeType, shapes text with HarfBuzz, rasterises glyphs
 * into the atlas and caches finished layouts. The constructor settles the fallback order, and a
 * face is known everywhere by its index in that order. A call to layout() looks in the string
 * cache first and otherwise hands this object to buildLayout. Layouts and glyph slots both depend
 * on the atlas generation: when the atlas starts over, the glyph cache is emptied at once, while
 * an old layout is noticed and replaced at its next lookup.
 */
#include "platform/text/font_system.h"
#include "platform/log/log.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

namespace {

// The faces looked up at start, in fallback order, each with characters it must have to be
// taken: the Latin/Turkish/Cyrillic/Arabic face first, then the Chinese one.
struct FaceWanted {
  // A fontconfig pattern: a family name, then properties after a colon. With nothing before the
  // colon, any family may match.
  const char* pattern;
  std::vector<uint32_t> mustHave;
};
const std::vector<FaceWanted>& wantedFaces() {
  static const std::vector<FaceWanted> w = {
      {"DejaVu Sans", {'A', 0x130 /* İ */, 0x416 /* Ж */, 0x645 /* م */}},
      {"WenQuanYi Micro Hei:lang=zh-cn", {0x4F60 /* 你 */, 0x597D /* 好 */}},
      // Fallbacks by coverage when a named face is not installed.
      {":lang=ar", {0x645}},
      {":lang=zh-cn", {0x4F60}},
      {":lang=ru", {0x416}},
  };
  return w;
}

// Fontconfig answers with the closest font it has, even when the named family is absent, so the
// character check decides whether the answer is usable. `out` is written only when the result is
// true.
bool matchFont(const char* pattern, const std::vector<uint32_t>& mustHave, FaceInfo& out) {
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!pat) return false;
  // Both substitutions must come before FcFontMatch: they apply the user's configuration and fill
  // in the defaults that matching relies on.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return false;
  bool good = result == FcResultMatch;
  FcCharSet* cs = nullptr;
  if (good && FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch) {
    for (uint32_t cp : mustHave) good = good && FcCharSetHasChar(cs, cp);
  } else {
    good = false;
  }
  // These strings belong to `match`, so they are copied into `out` before the pattern is
  // destroyed.
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  int index = 0;
  if (good && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    out.path = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    out.index = index;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
      out.family = reinterpret_cast<const char*>(family);
  } else {
    good = false;
  }
  FcPatternDestroy(match);
  return good;
}

}  // namespace

struct FontSystem::Impl {
  FT_Library ft = nullptr;
  struct Face {
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    int sizeSet = 0;  // pixel size last set on the FreeType face
  };
  // Runs parallel to faces_: the same index means the same face in both.
  std::vector<Face> faces;
  // One buffer reused by every shape() call, so two calls must not overlap.
  hb_buffer_t* buffer = nullptr;

  // The order matters: each HarfBuzz font holds a reference to its FreeType face, and
  // FT_Done_FreeType must come last because it takes down whatever the library still owns.
  ~Impl() {
    for (auto& f : faces) {
      if (f.hb) hb_font_destroy(f.hb);
      if (f.ft) FT_Done_Face(f.ft);
    }
    if (buffer) hb_buffer_destroy(buffer);
    if (ft) FT_Done_FreeType(ft);
  }
};

FontSystem::FontSystem() : impl_(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&impl_->ft) != 0) {
    // With a null library addFace refuses every file, so no face exists and shape() returns before
    // it could touch the missing buffer.
    impl_->ft = nullptr;
    platform::log::warning("text", "FreeType did not start; texts will be empty");
    return;
  }
  impl_->buffer = hb_buffer_create();
  if (!FcInit()) platform::log::warning("text", "fontconfig did not start");
  // Reads the faces taken so far, so its answer changes as the loop adds some. Once a face with
  // 0x645 and 0x416 is in, the ":lang=ar" and ":lang=ru" entries are skipped.
  auto covers = [&](uint32_t cp) {
    for (int f = 0; f < faceCount(); ++f)
      if (hasGlyph(f, cp)) return true;
    return false;
  };
  for (auto& w : wantedFaces()) {
    // A fallback is only looked for when no face taken so far covers its characters.
    if (std::all_of(w.mustHave.begin(), w.mustHave.end(), covers)) continue;
    FaceInfo info;
    if (!matchFont(w.pattern, w.mustHave, info)) continue;
    // A collection keeps several faces in one file, so path and index must both agree to make a
    // duplicate.
    bool dup = std::any_of(faces_.begin(), faces_.end(),
                           [&](const FaceInfo& f) { return f.path == info.path && f.index == info.index; });
    if (!dup) addFace(info.path, info.index);
  }
  if (faces_.empty()) platform::log::warning("text", "no font face found through fontconfig; texts will be empty");
}

// Defined here because unique_ptr needs the complete Impl to delete it.
FontSystem::~FontSystem() = default;

// An index out of range gives a shared empty record. A reference to a real one lasts only until
// the next addFace, which may move the vector.
const FaceInfo& FontSystem::faceInfo(int face) const {
  static const FaceInfo none;
  return face >= 0 && face < faceCount() ? faces_[size_t(face)] : none;
}

// Both vectors grow together after the last check that can fail, so a refused file leaves no trace
// and the indices stay in step.
int FontSystem::addFace(const std::string& path, int index) {
  if (!impl_->ft) return -1;
  FT_Face face = nullptr;
  if (FT_New_Face(impl_->ft, path.c_str(), index, &face) != 0 || !face) return -1;
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return -1;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  Impl::Face f;
  f.ft = face;
  f.hb = hb_ft_font_create_referenced(face);
  // Shaping at fractional sizes through HarfBuzz's own OpenType functions keeps advances
  // independent of the size last set on the FreeType face for rasterising.
  hb_ot_font_set_funcs(f.hb);
  impl_->faces.push_back(f);
  FaceInfo info{path, index, face->family_name ? face->family_name : ""};
  faces_.push_back(info);
  return faceCount() - 1;
}

// FreeType returns glyph 0 for a character the face lacks.
bool FontSystem::hasGlyph(int face, uint32_t cp) const {
  if (face < 0 || face >= faceCount()) return false;
  return FT_Get_Char_Index(impl_->faces[size_t(face)].ft, cp) != 0;
}

int FontSystem::faceFor(uint32_t cp, int preferred) const {
  if (hasGlyph(preferred, cp)) return preferred;
  for (int f = 0; f < faceCount(); ++f)
    if (hasGlyph(f, cp)) return f;
  // No face has the character: keep the preferred face if it is valid, else 0, which is returned
  // even when there are no faces.
  return preferred >= 0 && preferred < faceCount() ? preferred : 0;
}

uint32_t FontSystem::scriptOf(uint32_t cp) {
  hb_script_t s = hb_unicode_script(hb_unicode_funcs_get_default(), cp);
  if (s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN) return 0;
  return uint32_t(s);
}

std::vector<ShapedGlyph> FontSystem::shape(int face, const std::vector<uint32_t>& context, size_t start, size_t length,
                                           bool rtl, uint32_t script, float pixelSize, const std::string& language) {
  std::vector<ShapedGlyph> out;
  if (face < 0 || face >= faceCount() || length == 0 || start + length > context.size()) return out;
  hb_font_t* font = impl_->faces[size_t(face)].hb;
  // HarfBuzz works here in 1/64 pixel: size 16.5 gives scale 1056, and an advance of 608 comes
  // back as 9.5 pixels. The scale is set on each call because all sizes share one font object.
  const int scale = int(std::lround(pixelSize * 64.0f));
  hb_font_set_scale(font, scale, scale);
  hb_buffer_t* buf = impl_->buffer;
  hb_buffer_clear_contents(buf);
  hb_buffer_add_codepoints(buf, context.data(), int(context.size()), unsigned(start), int(length));
  hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  if (script) hb_buffer_set_script(buf, hb_script_t(script));
  if (!language.empty()) hb_buffer_set_language(buf, hb_language_from_string(language.c_str(), int(language.size())));
  // Fills in only what is still unset, so a script of 0 is guessed from the text while the given
  // direction stands.
  hb_buffer_guess_segment_properties(buf);
  hb_shape(font, buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  out.reserve(n);
  // After shaping, `codepoint` holds a glyph index. Clusters count from the start of `context`,
  // not from `start`, and right-to-left runs come out in visual order, left to right.
  for (unsigned i = 0; i < n; ++i)
    out.push_back({info[i].codepoint, info[i].cluster, pos[i].x_advance / 64.0f, pos[i].x_offset / 64.0f,
                   pos[i].y_offset / 64.0f});
  return out;
}

FontSystem::Metrics FontSystem::metrics(int face, float pixelSize) const {
  Metrics m;
  if (face < 0 || face >= faceCount()) return m;
  FT_Face f = impl_->faces[size_t(face)].ft;
  // Font units to pixels: 2048 units per em at 32 pixels gives 1/64, so an ascender of 1920
  // becomes 30. The 1000 avoids a division by zero.
  const float k = pixelSize / float(f->units_per_EM ? f->units_per_EM : 1000);
  m.ascender = float(f->ascender) * k;
  // FreeType's descender is normally negative; here it becomes a distance below the baseline.
  m.descender = float(-f->descender) * k;
  m.lineHeight = float(f->height) * k;
  if (m.lineHeight < m.ascender + m.descender) m.lineHeight = m.ascender + m.descender;
  return m;
}

// The returned reference holds until a later call makes the atlas start over, which empties the
// map.
const GlyphBitmap& FontSystem::glyphBitmap(int face, uint32_t glyph, int pixelSize) {
  static const GlyphBitmap none;
  if (face < 0 || face >= faceCount()) return none;
  pixelSize = std::clamp(pixelSize, 1, kMaxRasterSize);
  // Face from bit 48, size from bit 32, glyph below: face 1, size 64, glyph 36 gives
  // 0x0001004000000024. The clamp comes first, so sizes 256 and 300 share an entry.
  const uint64_t key = (uint64_t(face) << 48) | (uint64_t(pixelSize) << 32) | glyph;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

  // Stored even if loading fails or the glyph is blank; its slot then keeps page -1 and the work
  // is not repeated.
  GlyphBitmap g;
  Impl::Face& f = impl_->faces[size_t(face)];
  if (f.sizeSet != pixelSize) {
    FT_Set_Pixel_Sizes(f.ft, 0, FT_UInt(pixelSize));
    f.sizeSet = pixelSize;
  }
  // Outlines only (some CJK faces carry embedded bitmaps for a few sizes), light hinting
  // so that the shapes keep HarfBuzz's unhinted advances.
  if (FT_Load_Glyph(f.ft, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) == 0 &&
      FT_Render_Glyph(f.ft->glyph, FT_RENDER_MODE_NORMAL) == 0) {
    const FT_Bitmap& bm = f.ft->glyph->bitmap;
    g.left = f.ft->glyph->bitmap_left;
    g.top = f.ft->glyph->bitmap_top;
    if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
      const uint64_t gen = atlas_.generation();
      g.slot = atlas_.add(bm.buffer, int(bm.width), int(bm.rows), bm.pitch);
      // The atlas started over: every slot handed out before is gone.
      if (atlas_.generation() != gen) glyphs_.clear();
    }
  }
  // Inserted after any clearing, so the glyph that caused the restart keeps its new slot.
  return glyphs_.emplace(key, g).first->second;
}

std::shared_ptr<const TextLayout> FontSystem::layout(std::string_view utf8, const TextStyle& style) {
  char head[160];
  std::snprintf(head, sizeof head, "%.3f|%d|%d|%.2f|%.2f|%d|%.3f|", double(style.pixelSize), int(style.anchor),
                int(style.alignment), double(style.box.x), double(style.box.y), int(style.wrap),
                double(style.lineSpacing));
  // The key holds rounded numbers, so sizes that agree to three decimals share a layout.
  std::string key = head;
  key += style.language;
  key += '|';
  key.append(utf8);
  if (auto it = cache_.find(key); it != cache_.end() && it->second->atlasGeneration == atlas_.generation())
    return it->second;
  std::shared_ptr<TextLayout> made = buildLayout(*this, utf8, style);
  // Built across an atlas restart: its first glyphs point into the old pages.
  if (made->atlasGeneration != atlas_.generation()) made = buildLayout(*this, utf8, style);
  // Bounded: texts that change every frame (timers) would otherwise pile up.
  if (cache_.size() >= 2048) cache_.clear();
  // Replaces a stale entry under the same key. Callers still holding a dropped layout keep it
  // alive through their shared pointer.
  cache_[std::move(key)] = made;
  return made;
}

}  // namespace platform
