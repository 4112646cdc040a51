// Small helpers for the image tests: owned bitmaps with deterministic contents, pixel access.
#pragma once

#include <qx/image/bitmap.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace image_test {

// A bitmap over its own vector, with spare bytes at the end of each line (kept at 0xEE) so that
// writes past the pixels of a row show.
struct Image {
    std::vector<uint8_t> bytes;
    qx_bitmap_st bmp{};

    Image(int width, int height, int bpp, int spare = 3) {
        const int line = width * ((bpp + 7) / 8) + spare;
        bytes.assign(static_cast<size_t>(line) * height, 0xEE);
        QX_BMP_SetInfo(&bmp, width, height, bpp, line, bytes.data());
    }
    int pixelBytes() const { return (bmp.bitPerPixel + 7) / 8; }
    uint8_t* at(int x, int y) { return bmp.data + y * bmp.bytePerLine + x * pixelBytes(); }
    const uint8_t* at(int x, int y) const { return bmp.data + y * bmp.bytePerLine + x * pixelBytes(); }
    uint32_t pixel(int x, int y) const {
        uint32_t v = 0;
        std::memcpy(&v, at(x, y), pixelBytes());
        return v;
    }
    void set(int x, int y, uint32_t v) { std::memcpy(at(x, y), &v, pixelBytes()); }
    // Distinct, position-coded pixel values (masked to the depth for word images).
    void fillPattern(uint32_t seed = 1) {
        const uint32_t mask = bmp.bitPerPixel >= 9 && bmp.bitPerPixel <= 16 ? (1u << bmp.bitPerPixel) - 1 : ~0u;
        for (int y = 0; y < bmp.height; ++y)
            for (int x = 0; x < bmp.width; ++x) set(x, y, ((x + 1) * 2654435761u ^ (y + 7) * 40503u ^ seed) & mask);
    }
    bool spareBytesIntact() const {
        const int used = bmp.width * pixelBytes();
        for (int y = 0; y < bmp.height; ++y)
            for (int k = used; k < bmp.bytePerLine; ++k)
                if (bmp.data[y * bmp.bytePerLine + k] != 0xEE) return false;
        return true;
    }
};

// Limits the address space to the current size plus `headroom` bytes while it lives, so that large
// allocations fail (release builds only: the sanitizer allocators abort instead).
class AddressSpaceCap {
public:
    explicit AddressSpaceCap(long headroom) {
        getrlimit(RLIMIT_AS, &saved_);
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        rlimit cap = saved_;
        cap.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
        setrlimit(RLIMIT_AS, &cap);
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

private:
    rlimit saved_{};
};

inline uint32_t pixelMask(int bpp) { return bpp >= 32 ? ~0u : (1u << (8 * ((bpp + 7) / 8))) - 1; }

}  // namespace image_test
