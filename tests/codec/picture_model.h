// A plain picture and naive geometric operations on it, written straight from the definitions of
// the orientation codes, as the reference the transcoder and the codec classes are checked against.
#pragma once

#include <qx/codec/video_info.h>
#include <qx/image/bitmap.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace codec_test {

struct picture_t {
    int width = 0, height = 0, bytes = 1, stride = 0;  // bytes per pixel, bytes per row
    std::vector<uint8_t> data;

    picture_t() = default;
    picture_t(int w, int h, int b, int rowBytes = 0)
        : width(w), height(h), bytes(b), stride(rowBytes ? rowBytes : (w * b + 3) / 4 * 4),
          data(static_cast<size_t>(stride) * h) {}
    uint8_t* at(int x, int y) { return data.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bytes; }
    const uint8_t* at(int x, int y) const {
        return data.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bytes;
    }
    qx_bitmap_st bitmap() {
        qx_bitmap_st b;
        QX_BMP_SetInfo(&b, width, height, bytes == 2 ? 16 : bytes * 8, stride, data.data());
        return b;
    }
    // Pixel bytes only (row padding ignored).
    bool same_pixels(const picture_t& o) const {
        if (width != o.width || height != o.height || bytes != o.bytes)
            return false;
        for (int y = 0; y < height; ++y)
            if (std::memcmp(at(0, y), o.at(0, y), static_cast<size_t>(width) * bytes) != 0)
                return false;
        return true;
    }
};

inline int bytes_of(int pixelFormat) { return (QX_PXF_GetBitPerPixel(pixelFormat) + 7) / 8; }

// Distinct, position-dependent pixel bytes (seeded per picture).
inline picture_t pattern(int w, int h, int bytes, unsigned seed, int rowBytes = 0) {
    picture_t p(w, h, bytes, rowBytes);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < bytes; ++k)
                p.at(x, y)[k] = static_cast<uint8_t>(seed * 31 + (y * w + x) * 7 + k * 101 + 1);
    return p;
}

// The picture turned by an orientation code: dst(i, j) from the table of the eight codes.
inline picture_t turn(const picture_t& s, int code) {
    const bool exchanged = code & 1;
    picture_t d(exchanged ? s.height : s.width, exchanged ? s.width : s.height, s.bytes);
    const int W = s.width, H = s.height;
    for (int j = 0; j < d.height; ++j)
        for (int i = 0; i < d.width; ++i) {
            int x = i, y = j;
            switch (code) {
            case 1: x = j; y = H - 1 - i; break;
            case 2: x = W - 1 - i; y = H - 1 - j; break;
            case 3: x = W - 1 - j; y = i; break;
            case 4: x = W - 1 - i; y = j; break;
            case 5: x = j; y = i; break;
            case 6: x = i; y = H - 1 - j; break;
            case 7: x = W - 1 - j; y = H - 1 - i; break;
            default: break;
            }
            std::memcpy(d.at(i, j), s.at(x, y), static_cast<size_t>(s.bytes));
        }
    return d;
}

// The code whose turn undoes `code`, found by trying all eight on an asymmetric picture.
inline int undo_code(int code) {
    const picture_t probe = pattern(3, 2, 1, 7);
    for (int c = 0; c < 8; ++c)
        if (turn(turn(probe, code), c).same_pixels(probe))
            return c;
    return -1;
}

// Nearest-neighbour scaling of a whole picture.
inline picture_t scale(const picture_t& s, int w, int h) {
    picture_t d(w, h, s.bytes);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(d.at(x, y), s.at(s.width * x / w, s.height * y / h), static_cast<size_t>(s.bytes));
    return d;
}

inline picture_t crop(const picture_t& s, int x0, int y0, int w, int h) {
    picture_t d(w, h, s.bytes);
    for (int y = 0; y < h; ++y)
        std::memcpy(d.at(0, y), s.at(x0, y0 + y), static_cast<size_t>(w) * s.bytes);
    return d;
}

inline VideoInfo1_st record(int w, int h, int pixelFormat, int rotateFlip = 0, int header = 0, int footer = 0) {
    VideoInfo1_st v{};
    v.size = sizeof v;
    v.width = w;
    v.height = h;
    v.pixelFormat = pixelFormat;
    v.rotateFlip = rotateFlip;
    v.mainHeaderSize = 0;
    v.frameHeaderSize = header;
    v.frameFooterSize = footer;
    v.frameCount = -1;
    return v;
}

}  // namespace codec_test
