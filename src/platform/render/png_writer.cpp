#include "platform/render/png_writer.h"

#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {
std::string why(const char* step) { return std::string(step) + ": " + std::strerror(errno); }
}  // namespace

bool writePng(const std::string& path, const Image& image, std::string& error) {
  if (image.empty() || (image.channels != 4 && image.channels != 3 && image.channels != 1) ||
      image.pixels.size() < size_t(image.width) * size_t(image.height) * size_t(image.channels)) {
    error = "there is no finished frame to save";
    return false;
  }
  // Encode in memory first: stb's own file writer ignores the result of every write and of the
  // close, so a full disk would go unnoticed.
  std::vector<unsigned char> png;
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
  };
  if (!stbi_write_png_to_func(append, &png, image.width, image.height, image.channels, image.pixels.data(),
                              image.width * image.channels) ||
      png.empty()) {
    error = "the PNG encoder failed";
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = why("cannot open the file");
    return false;
  }
  // Only a regular file is removed after a failure: the path may name a device (/dev/full).
  struct stat st {};
  const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  if (!ok) error = why("cannot write the file");
  if (ok && std::fflush(f) != 0) {
    ok = false;
    error = why("cannot write the file");
  }
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error = why("cannot close the file");
  }
  if (!ok && regular) std::remove(path.c_str());
  return ok;
}

}  // namespace platform
