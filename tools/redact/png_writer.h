// Writes a BgrImage as an 8-bit RGB PNG file with libpng.
#pragma once

#include <string>

#include "image.h"

namespace qx_redact {

// False with a reason naming `path` when the file cannot be written.
bool write_png(const std::string& path, const BgrImage& image, std::string* error);

}  // namespace qx_redact
