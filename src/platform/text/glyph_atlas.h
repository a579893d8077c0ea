#pragma once
// The shared glyph atlas: 1-channel coverage pages of a fixed size into which rasterised
// glyphs are packed on shelves. Pages never move or resize, so texture coordinates handed
// out stay valid; a new page is opened when the last one is full. When the page budget is
// spent the atlas starts over (generation + 1) and every cached layout is re-made.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/image.h"

namespace platform {

// Where one glyph bitmap lives: page and pixel rectangle.
struct AtlasSlot {
  int page = -1;  // -1: the glyph has no pixels (a space)
  int x = 0, y = 0, w = 0, h = 0;
};

class GlyphAtlas {
 public:
  // Side of a page in pixels (128..8192) and the most pages kept (1..64).
  explicit GlyphAtlas(int pageSize = 1024, int maxPages = 8);

  // Copies a w×h coverage bitmap (rows top to bottom, `pitch` bytes apart) into the atlas.
  // Bitmaps larger than a page are refused (slot with page -1).
  AtlasSlot add(const uint8_t* pixels, int w, int h, int pitch);
  // Drops every glyph; layouts made before must be re-made (generation changes).
  void reset();

  int pageSize() const { return pageSize_; }
  int pageCount() const { return int(pages_.size()); }
  // The page images; their addresses stay fixed for the life of the atlas.
  const Image& page(int i) const { return *pages_[size_t(i)]; }
  uint64_t generation() const { return generation_; }
  // True when the last add() had to start the atlas over.
  bool full() const { return int(pages_.size()) >= maxPages_; }

 private:
  bool place(int w, int h, int& x, int& y);
  void openPage();

  int pageSize_;
  int maxPages_;
  std::vector<std::unique_ptr<Image>> pages_;
  std::vector<std::unique_ptr<Image>> retired_;  // kept alive so batches never dangle
  // Shelf packer state for the newest page.
  int shelfY_ = 0, shelfH_ = 0, cursorX_ = 0;
  uint64_t generation_ = 1;
};

}  // namespace platform
