#pragma once
// Writes an RGBA8 image (rows top to bottom) as a PNG file.

#include <string>

#include "platform/render/image.h"

namespace platform {

// False for an empty or malformed image, or when the file cannot be opened, written, flushed
// or closed (a full disk shows at the flush or the close); `error` then says which and why, in
// words fit for a terminal. A regular file that failed part-way is removed.
bool writePng(const std::string& path, const Image& image, std::string& error);

}  // namespace platform
