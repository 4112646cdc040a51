// Owning test pictures: a qx_bitmap_st over a vector, with padded lines and, on request, pixels
// that start at an odd address (hosts may hand over any alignment).
#pragma once

#include <qx/image/bitmap.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace qx_test {

class TestImage {
public:
    TestImage(int width, int height, int bitPerPixel, int padding = 3, bool oddAddress = false)
        : bytes_((bitPerPixel + 7) / 8),
          storage_(static_cast<size_t>(width * bytes_ + padding) * height + 1, 0xEE) {
        const int line = width * bytes_ + padding;
        QX_BMP_SetInfo(&bmp_, width, height, bitPerPixel, line, storage_.data() + (oddAddress ? 1 : 0));
    }
    TestImage(const TestImage& other) : bytes_(other.bytes_), storage_(other.storage_), bmp_(other.bmp_) {
        QX_BMP_SetData(&bmp_, storage_.data() + (other.bmp_.data - other.storage_.data()));
    }
    TestImage& operator=(const TestImage&) = delete;

    qx_bitmap_st* bmp() { return &bmp_; }
    const qx_bitmap_st* bmp() const { return &bmp_; }
    int width() const { return bmp_.width; }
    int height() const { return bmp_.height; }

    // A gray sample, or a colour pixel as 0x00RRGGBB (alpha apart: see alpha()).
    uint32_t at(int x, int y) const {
        const uint8_t* p = pixel(x, y);
        uint32_t v = 0;
        std::memcpy(&v, p, bytes_ == 4 ? 3 : bytes_);
        return v;
    }
    uint8_t alpha(int x, int y) const { return pixel(x, y)[3]; }
    void set(int x, int y, uint32_t v) { std::memcpy(pixel(x, y), &v, bytes_); }

    void fill(uint32_t v) {
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) set(x, y, v);
    }
    // Random samples below `limit`, every fourth one pushed to 0 or limit - 1 (edge-biased).
    void randomise(std::mt19937& rng, uint32_t limit) {
        std::uniform_int_distribution<uint32_t> any(0, limit - 1);
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) {
                uint32_t v = any(rng);
                if (v % 4 == 0) v = (v / 4) % 2 ? limit - 1 : 0;
                set(x, y, v);
            }
    }
    bool samePixels(const TestImage& other) const {
        for (int y = 0; y < height(); ++y)
            if (std::memcmp(pixel(0, y), other.pixel(0, y), static_cast<size_t>(width()) * bytes_) != 0) return false;
        return true;
    }

private:
    uint8_t* pixel(int x, int y) const { return bmp_.data + static_cast<ptrdiff_t>(y) * bmp_.bytePerLine + x * bytes_; }

    int bytes_;
    std::vector<uint8_t> storage_;
    qx_bitmap_st bmp_{};
};

}  // namespace qx_test
