#include "platform/render/png_writer.h"

#include <stb/stb_image_write.h>

namespace platform {

bool writePng(const std::string& path, const Image& image) {
  if (image.empty() || (image.channels != 4 && image.channels != 3 && image.channels != 1)) return false;
  if (image.pixels.size() < size_t(image.width) * size_t(image.height) * size_t(image.channels)) return false;
  return stbi_write_png(path.c_str(), image.width, image.height, image.channels, image.pixels.data(),
                        image.width * image.channels) != 0;
}

}  // namespace platform
