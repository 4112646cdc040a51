// Bitmaps for the image-analysis fuzz targets, made from fuzz input: each owns a buffer of exactly
// bytePerLine * height bytes, so an access past a bitmap is one past its allocation (which the
// address sanitizer reports). One thread.
#pragma once

#include <qx/image/bitmap.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads the input a byte at a time; past the end every read gives 0.
class fuzz_bytes_ct {
public:
    fuzz_bytes_ct(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t next() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // A small signed value: -range .. range (range < 128).
    int small(int range) { return static_cast<int>(next() % (2 * range + 1)) - range; }
    // 0 .. n - 1 from two bytes (n >= 1).
    int below(int n) { return ((next() << 8) | next()) % n; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

class fuzz_bitmap_ct {
public:
    // width and height 1 .. maxSide (or `special`, when given, one time in four), depth one of
    // 8, 12, 16, 24; pixels from the input.
    fuzz_bitmap_ct(fuzz_bytes_ct& in, int maxSide, int special = 0) {
        static const int kDepths[] = {8, 12, 16, 24};
        auto side = [&] {
            const uint8_t b = in.next();
            return special && b % 4 == 0 ? special : b % maxSide + 1;
        };
        const int width = side(), height = side();
        fill(in, width, height, kDepths[in.next() % 4]);
    }
    // The given geometry and depth; pixels from the input.
    fuzz_bitmap_ct(fuzz_bytes_ct& in, int width, int height, int bits) { fill(in, width, height, bits); }
    qx_bitmap_st* bmp() { return &m_bmp; }

private:
    void fill(fuzz_bytes_ct& in, int width, int height, int bits) {
        const int line = ((bits + 7) / 8) * width + in.next() % 3;
        m_pixels.resize(static_cast<size_t>(line) * height);
        for (uint8_t& p : m_pixels) p = in.next();
        QX_BMP_SetInfo(&m_bmp, width, height, bits, line, m_pixels.data());
    }

    std::vector<uint8_t> m_pixels;
    qx_bitmap_st m_bmp{};
};
