/*
 * Works out row and frame sizes for the accepted pixel formats, moves video records of differing
 * declared sizes in and out, and prepares paths for fixed-size buffers. Sizes are computed in 64
 * bits and then checked against the int range. Failure is told by the return value alone: 0 for a
 * row, -1 for a frame, null or false for a path.
 */
#include "record_rules.h"

#include <qx/image/bitmap.h>
#include <qx/support/strings.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <iterator>

namespace qx::codec {
namespace {

// Integer division drops the remainder after multiple - 1 is added: 9 bytes to a multiple of 4 is
// 12 / 4 * 4 = 12. Negative or too large results become 0.
int round_up(long long bytes, int multiple) {
    const long long rounded = (bytes + multiple - 1) / multiple * multiple;
    return rounded > INT_MAX || rounded < 0 ? 0 : static_cast<int>(rounded);
}

}  // namespace

bool format_accepted(int pixelFormat) {
    return pixelFormat == QX_PXF_8bppGray || pixelFormat == QX_PXF_16bppGray || pixelFormat == QX_PXF_24bppRGB ||
           pixelFormat == QX_PXF_32bppARGB;
}

int bytes_per_pixel(int pixelFormat) {
    return format_accepted(pixelFormat) ? (QX_PXF_GetBitPerPixel(pixelFormat) + 7) >> 3 : 0;
}

// For 3-byte pixels and width 3 the row holds 9 bytes: 10 here, 12 from row_four and 9 from
// row_exact.
int row_even(int width, int pixelFormat) {
    return round_up(static_cast<long long>(bytes_per_pixel(pixelFormat)) * width, 2);
}

int row_four(int width, int pixelFormat) {
    return round_up(static_cast<long long>(bytes_per_pixel(pixelFormat)) * width, 4);
}

int row_exact(int width, int pixelFormat) {
    return round_up(static_cast<long long>(bytes_per_pixel(pixelFormat)) * width, 1);
}

long long frame_bytes(const VideoInfo1_st& info) {
    // Each operand is widened before it is multiplied or added, so the sum itself cannot overflow
    // before the check.
    const long long bytes = static_cast<long long>(given(info.frameHeaderSize)) +
                            static_cast<long long>(given(info.bytePerLine)) * given(info.height) +
                            given(info.frameFooterSize);
    return bytes > INT_MAX ? -1 : bytes;
}

}  // namespace qx::codec

namespace qx::codec {

void copy_record(VideoInfo1_st& to, const VideoInfo1_st* from) {
    std::memset(&to, 0, sizeof to);
    std::memcpy(&to, from, std::min<size_t>(from->size, sizeof to));
}

void fill_record(VideoInfo1_st* to, const VideoInfo1_st& from) {
    // Kept aside because the copy below overwrites to->size. A record declaring more than ours has
    // its size lowered to what was filled.
    const uint32_t declared = to->size;
    std::memcpy(to, &from, std::min<size_t>(declared, sizeof from));
    to->size = declared < sizeof from ? declared : static_cast<uint32_t>(sizeof from);
}

const char* system_path(const wchar_t* path) {
    // A UTF-8 character takes up to 4 bytes, so a text cut at the slot's end would stop within its
    // last few bytes. A length that close to the end is refused, even if it happened to fit.
    constexpr size_t kLongestCharacter = 4;
    const char* text = scq_ws_to_utf8(path);
    return text && std::strlen(text) + kLongestCharacter < QX_SCRATCH_SLOT_CHARS ? text : nullptr;
}

bool store_path(wchar_t (&to)[260], const wchar_t* path) {
    const size_t length = std::wcslen(path);
    if (length >= std::size(to))
        return false;
    // The extra character is the terminating zero; 259 characters is the longest path that fits.
    std::wmemcpy(to, path, length + 1);
    return true;
}

}  // namespace qx::codec
