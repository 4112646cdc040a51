#include "record_rules.h"

#include <qx/image/bitmap.h>

#include <climits>

namespace qx_codec {
namespace {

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
    const long long bytes = static_cast<long long>(given(info.frameHeaderSize)) +
                            static_cast<long long>(given(info.bytePerLine)) * given(info.height) +
                            given(info.frameFooterSize);
    return bytes > INT_MAX ? -1 : bytes;
}

}  // namespace qx_codec
