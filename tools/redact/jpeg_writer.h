// Writes a BgrImage as a baseline JPEG file with libavcodec's MJPEG encoder.
#pragma once

#include <string>

#include "image.h"

namespace qx_redact {

// False with a reason naming `path` when the picture cannot be encoded or written.
bool write_jpeg(const std::string& path, const BgrImage& image, std::string* error);

}  // namespace qx_redact
