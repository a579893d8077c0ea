#pragma once
// A picture in memory: the pixels that textures are made from (glyph atlases, raw images)
// and that screenshots are read into.

#include <cstdint>
#include <vector>

namespace platform {

struct Image {
  int width = 0;
  int height = 0;
  int channels = 4;             // 1 (coverage/alpha) or 4 (RGBA8)
  std::vector<uint8_t> pixels;  // rows top to bottom, width * channels bytes each
  uint64_t version = 0;         // bumped on every change so drawing re-uploads
  bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace platform
