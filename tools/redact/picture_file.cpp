/*
 * Picks the PNG or JPEG writer from a path's extension; choosing is separate from writing, so a
 * caller can turn down an unknown name before it has an image.
 */
#include "picture_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "jpeg_writer.h"
#include "png_writer.h"

namespace qx_redact {

PictureFormat picture_format_for(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".png") return PictureFormat::png;
    if (ext == ".jpg" || ext == ".jpeg") return PictureFormat::jpeg;
    return PictureFormat::unknown;
}

bool write_picture(const std::string& path, PictureFormat format, const BgrImage& image, std::string* error) {
    if (format == PictureFormat::png) return write_png(path, image, error);
    if (format == PictureFormat::jpeg) return write_jpeg(path, image, error);
    *error = path + ": write a .png or .jpg picture";
    return false;
}

}  // namespace qx_redact
