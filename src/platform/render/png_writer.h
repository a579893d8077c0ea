#pragma once
// Writes an RGBA8 image (rows top to bottom) as a PNG file.

#include <string>

#include "platform/render/image.h"

namespace platform {

// False (and nothing written) for an empty or malformed image or an unwritable path.
bool writePng(const std::string& path, const Image& image);

}  // namespace platform
