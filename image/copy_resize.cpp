// Rectangle copy, clipped views and nearest-neighbour resize.
#include <qx/image/convert.h>
#include <qx/image/copy_resize.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "bitmap_internal.h"
#include <platform/export_guard.h>
#include "kernels/row_kernels.h"

using namespace qx::image;
using qx::platform::guarded;

namespace {

// Views rect of src (already clipped to it) in out; addresses by integer arithmetic, so a view
// that misses the bitmap never forms an out-of-range pointer.
void viewOf(const qx_bitmap_st* src, const qx_rect_st& rect, qx_bitmap_st* out) {
    const int64_t offset = static_cast<int64_t>(rect.y) * src->bytePerLine +
                           static_cast<int64_t>(rect.x) * bytesPerPixel(src->bitPerPixel);
    *out = *src;
    out->width = rect.width;
    out->height = rect.height;
    out->data = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(src->data) + static_cast<uintptr_t>(offset));
    updateEnd(out);
}

int copy(const qx_bitmap_st* src, const qx_rect_st* srcRect, qx_bitmap_st* dst, int dstX, int dstY) {
    int status = verifyPixels(src);
    if (status < 0) return status;
    if ((status = verifyPixels(dst)) < 0) return status;
    int64_t x = 0, y = 0, w = src->width, h = src->height;
    if (srcRect) x = srcRect->x, y = srcRect->y, w = srcRect->width, h = srcRect->height;
    int64_t dx = dstX, dy = dstY;
    if (dx < 0) {
        x -= dx, w += dx, dx = 0;
        if (w < 1) return QX_IMG_OK;
    }
    if (dy < 0) {
        y -= dy, h += dy, dy = 0;
        if (h < 1) return QX_IMG_OK;
    }
    // Never below zero: clipping would read a negative extent as an inverted rectangle.
    w = std::max<int64_t>(0, std::min<int64_t>(w, dst->width - dx));
    h = std::max<int64_t>(0, std::min<int64_t>(h, dst->height - dy));
    // The region no longer needs 64 bits: it lies within the destination's extent.
    const auto clampInt = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    qx_rect_st region{clampInt(x), clampInt(y), clampInt(w), clampInt(h)};
    const qx_rect_st whole{0, 0, src->width, src->height};
    qx_clipRect(&region, &whole);

    if (src->bitPerPixel != dst->bitPerPixel) {
        // Convert the clipped source into the destination from (dstX, dstY) on; an empty side
        // fails verification there.
        qx_rect_st target{clampInt(dx), clampInt(dy), clampInt(std::max<int64_t>(0, dst->width - dx)),
                          clampInt(std::max<int64_t>(0, dst->height - dy))};
        const qx_rect_st dstWhole{0, 0, dst->width, dst->height};
        qx_clipRect(&target, &dstWhole);
        qx_bitmap_st from, to;
        viewOf(src, region, &from);
        viewOf(dst, target, &to);
        return QX_BMP_Convert(&from, &to);
    }
    if (region.width < 1 || region.height < 1) return QX_IMG_OK;
    const int pixelBytes = bytesPerPixel(src->bitPerPixel);
    const size_t n = static_cast<size_t>(region.width) * pixelBytes;
    for (int k = 0; k < region.height; ++k)
        std::memcpy(row(dst, static_cast<int>(dy) + k) + dx * pixelBytes,
                    row(src, region.y + k) + static_cast<ptrdiff_t>(region.x) * pixelBytes, n);
    return QX_IMG_OK;
}

// Source column of each destination column: (srcWidth * i) / dstWidth, or the given scale.
std::vector<int32_t> columnMap(int count, int64_t numerator, int64_t denominator) {
    std::vector<int32_t> columns(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) columns[i] = static_cast<int32_t>(numerator * i / denominator);
    return columns;
}

// Writes one destination row from source row sy, reusing the previous destination row when it
// came from the same source row (every row of an enlargement past the first of its group).
struct RowWriter {
    const qx_bitmap_st* src;
    qx_bitmap_st* dst;
    const std::vector<int32_t>& columns;
    int pixelBytes, left, right;  // bar pixels before and after the content
    int lastSource = -1;
    uint8_t* lastRow = nullptr;

    void write(int dy, int sy) {
        uint8_t* d = row(dst, dy);
        const size_t content = columns.size() * pixelBytes;
        if (sy == lastSource) {
            std::memcpy(d, lastRow, rowBytes(dst));
        } else {
            std::memset(d, 0, static_cast<size_t>(left) * pixelBytes);
            fast::gatherPixels(row(src, sy), columns.data(), d + static_cast<size_t>(left) * pixelBytes, pixelBytes,
                               static_cast<int>(columns.size()));
            std::memset(d + static_cast<size_t>(left) * pixelBytes + content, 0, static_cast<size_t>(right) * pixelBytes);
        }
        lastSource = sy;
        lastRow = d;
    }
};

int resize(const qx_bitmap_st* src, qx_bitmap_st* dst, bool keepAspect) {
    int status = verifyPixels(src);
    if (status < 0) return status;
    if ((status = verifyPixels(dst)) < 0) return status;
    const int pixelBytes = bytesPerPixel(src->bitPerPixel);
    // The destination is written with the source's pixel size, so it must have that size.
    if (bytesPerPixel(dst->bitPerPixel) != pixelBytes) return QX_IMG_ERR_FORMAT;
    const int64_t sw = src->width, sh = src->height, dw = dst->width, dh = dst->height;
    const float fx = static_cast<float>(sw) / static_cast<float>(dw);
    const float fy = static_cast<float>(sh) / static_cast<float>(dh);

    if (!keepAspect || fx == fy) {
        const auto columns = columnMap(dst->width, sw, dw);
        RowWriter writer{src, dst, columns, pixelBytes, 0, 0};
        for (int y = 0; y < dst->height; ++y) writer.write(y, static_cast<int>(sh * y / dh));
    } else if (fx < fy) {
        // Bars left and right.
        const int content = static_cast<int>(std::min(dw, dh * sw / sh));
        const int left = (dst->width - content) >> 1;
        const auto columns = columnMap(content, sh, dh);
        RowWriter writer{src, dst, columns, pixelBytes, left, dst->width - left - content};
        for (int y = 0; y < dst->height; ++y) writer.write(y, static_cast<int>(sh * y / dh));
    } else {
        // Bars above and below.
        const int content = static_cast<int>(std::min(dh, sh * dw / sw));
        const int top = (dst->height - content) >> 1;
        const auto columns = columnMap(dst->width, sw, dw);
        const size_t n = rowBytes(dst);
        for (int y = 0; y < top; ++y) std::memset(row(dst, y), 0, n);
        RowWriter writer{src, dst, columns, pixelBytes, 0, 0};
        for (int r = 0; r < content; ++r) writer.write(top + r, static_cast<int>(sw * r / dw));
        for (int y = top + content; y < dst->height; ++y) std::memset(row(dst, y), 0, n);
    }
    return QX_IMG_OK;
}

}  // namespace

extern "C" {

int QX_BMP_Copy(const qx_bitmap_st* src, const qx_rect_st* srcRect, qx_bitmap_st* dst, int dstX, int dstY) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return copy(src, srcRect, dst, dstX, dstY); });
}

int QX_BMP_Clip(const qx_bitmap_st* src, qx_rect_st* rect, qx_bitmap_st* out) {
    const int status = QX_BMP_Verify(src);
    if (status < 0) return status;
    if (!out) return QX_IMG_ERR_NULL;
    *out = *src;
    if (!rect) return QX_IMG_OK;
    const qx_rect_st whole{0, 0, src->width, src->height};
    qx_clipRect(rect, &whole);
    viewOf(src, *rect, out);
    return QX_IMG_OK;
}

int QX_BMP_Resize(const qx_bitmap_st* src, qx_bitmap_st* dst, bool keepAspect) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return resize(src, dst, keepAspect); });
}

}  // extern "C"
