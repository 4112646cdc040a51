// The picture files a run writes (the --preview contact sheet): PNG or JPEG, by the name's
// extension.
#pragma once

#include <string>

#include "image.h"

namespace qx_redact {

enum class PictureFormat { png, jpeg, unknown };

// .png, or .jpg / .jpeg, in any case; anything else is unknown.
PictureFormat picture_format_for(const std::string& path);

// Writes `image` to `path` in `format` (png or jpeg). False with a reason naming `path`.
bool write_picture(const std::string& path, PictureFormat format, const BgrImage& image, std::string* error);

}  // namespace qx_redact
