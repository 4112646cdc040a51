/*
 * Encodes an image row by row through libpng and reports failures as text. The libpng calls sit in
 * one function that its error callback can leave by longjmp, while the caller owns the file and
 * the reason string, and tests the stream again after the encoder is done.
 */
#include "png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qx_redact {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Owns libpng's write and info structures.
struct PngWriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteStructs() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// libpng requires that this handler does not return. The message is copied first, because the
// caller reads it after the jump has left libpng.
void on_png_error(png_structp png, png_const_charp message) {
    auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
    *reason = message;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Everything between setjmp and the end lives in plain C data, so libpng's longjmp skips no
// destructor: the caller's objects are destroyed normally after this returns.
bool encode(std::FILE* file, const BgrImage& image, std::string* reason) {
    PngWriteStructs s;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, reason, on_png_error, on_png_warning);
    if (!s.png) return false;
    s.info = png_create_info_struct(s.png);
    if (!s.info) return false;
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_init_io(s.png, file);
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
    // The rows lie in memory as BGR, while the header declares RGB; libpng swaps the channels as
    // it writes each row.
    png_set_bgr(s.png);
    for (int y = 0; y < image.height; ++y) png_write_row(s.png, image.row(y));
    png_write_end(s.png, nullptr);
    return true;
}

}  // namespace

bool write_png(const std::string& path, const BgrImage& image, std::string* error) {
    if (image.width <= 0 || image.height <= 0) {
        *error = path + ": nothing to write into the contact sheet";
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wbe"));
    if (!file) {
        *error = path + ": cannot write the contact sheet: " + std::strerror(errno);
        return false;
    }
    // Stands when encode() fails before libpng has called the error handler, as when a structure
    // cannot be allocated.
    std::string reason = "out of memory";
    if (!encode(file.get(), image, &reason)) {
        *error = path + ": writing the contact sheet failed: " + reason;
        return false;
    }
    // Buffered bytes may meet a full disk only here, after libpng has reported success.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
        *error = path + ": writing the contact sheet failed: " + std::strerror(errno);
        return false;
    }
    // release() gives up ownership first, so FileCloser does not close the stream a second time.
    // The result counts, since closing can also report a failed write.
    if (std::fclose(file.release()) != 0) {
        *error = path + ": writing the contact sheet failed: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace qx_redact
