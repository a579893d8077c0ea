/*
 * Packs glyph bitmaps left to right on shelves of the newest page. add() tries place() and opens a
 * page when that fails, calling reset() first if the page budget is spent. The generation then
 * changes, which marks earlier slots as stale.
 */
#include "platform/text/glyph_atlas.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
constexpr int kPadding = 1;  // pixels of empty border around each glyph against bleeding
}

GlyphAtlas::GlyphAtlas(int pageSize, int maxPages)
    : pageSize_(std::clamp(pageSize, 128, 8192)), maxPages_(std::clamp(maxPages, 1, 64)) {}

void GlyphAtlas::openPage() {
  std::unique_ptr<Image> img;
  if (!retired_.empty()) {
    img = std::move(retired_.back());
    retired_.pop_back();
  } else {
    img = std::make_unique<Image>();
  }
  img->width = img->height = pageSize_;
  img->channels = 1;
  img->pixels.assign(size_t(pageSize_) * size_t(pageSize_), 0);
  ++img->version;
  pages_.push_back(std::move(img));
  shelfY_ = shelfH_ = cursorX_ = 0;
}

void GlyphAtlas::reset() {
  // Images are retired, not freed, so pointers to them stay valid; openPage() later clears and
  // reuses them.
  for (auto& p : pages_) retired_.push_back(std::move(p));
  pages_.clear();
  shelfY_ = shelfH_ = cursorX_ = 0;
  ++generation_;
}

bool GlyphAtlas::place(int w, int h, int& x, int& y) {
  if (pages_.empty()) return false;
  const int pw = w + kPadding, ph = h + kPadding;
  // On a 128-pixel page, a third 60-pixel-wide glyph would end at 122 + 61 = 183, so it starts a
  // new shelf.
  if (cursorX_ + pw > pageSize_) {  // next shelf
    shelfY_ += shelfH_;
    shelfH_ = 0;
    cursorX_ = 0;
  }
  if (shelfY_ + ph > pageSize_) return false;
  x = cursorX_;
  y = shelfY_;
  cursorX_ += pw;
  shelfH_ = std::max(shelfH_, ph);
  return true;
}

AtlasSlot GlyphAtlas::add(const uint8_t* pixels, int w, int h, int pitch) {
  AtlasSlot slot;
  // Padding counts too: a 1024-pixel page takes glyphs up to 1023 pixels a side.
  if (w <= 0 || h <= 0 || !pixels || w + kPadding > pageSize_ || h + kPadding > pageSize_) return slot;
  int x = 0, y = 0;
  if (!place(w, h, x, y)) {
    if (full()) reset();
    openPage();
    if (!place(w, h, x, y)) return slot;
  }
  Image& img = *pages_.back();
  for (int row = 0; row < h; ++row)
    std::memcpy(&img.pixels[size_t(y + row) * size_t(pageSize_) + size_t(x)], pixels + ptrdiff_t(row) * pitch,
                size_t(w));
  ++img.version;
  slot.page = int(pages_.size()) - 1;
  slot.x = x;
  slot.y = y;
  slot.w = w;
  slot.h = h;
  return slot;
}

}  // namespace platform
