#include "frame_view.h"

#include <qx/image/convert.h>

namespace qx::tracker {

int FrameReader::read(const qx_bitmap_st& src, FrameView* out) {
    const qx_bitmap_st* pixels = &src;
    if (src.bitPerPixel != 8 && src.bitPerPixel != 24 && src.bitPerPixel != 32) {
        // Deep grey (9 to 16 bits) is equalised over the whole frame, as the V3 tracker sees it.
        if (converted_.Allocate(src.width, src.height, 24, 1, nullptr) <= 0) return QX_IMG_ERR_NOMEM;
        const int status = QX_BMP_Convert(&src, &converted_);
        if (status < 0) return status;
        pixels = &converted_;
    }
    out->data = pixels->data;
    out->stride = pixels->bytePerLine;
    out->width = pixels->width;
    out->height = pixels->height;
    out->bytesPerPixel = (pixels->bitPerPixel + 7) / 8;
    return 0;
}

}  // namespace qx::tracker
