// The built-in palettes (gray, spectral, rainbow, each both ways) and the palette exports.
#include <qx/image/convert.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bitmap_internal.h"
#include "palette_tables.h"

using namespace qx::image;

namespace qx::image {
namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t rgb(int r, int g, int b) {
    return kOpaque | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// Colour of a wavelength in nm by the usual piecewise approximation, with gamma 0.8.
uint32_t wavelengthColor(double nm) {
    // Wavelengths outside 380 to 780 nm match no branch and stay black.
    double r = 0, g = 0, b = 0;
    if (nm >= 380 && nm < 440) r = (440 - nm) / 60, b = 1;
    else if (nm >= 440 && nm < 490) g = (nm - 440) / 50, b = 1;
    else if (nm >= 490 && nm < 510) g = 1, b = (510 - nm) / 20;
    else if (nm >= 510 && nm < 580) r = (nm - 510) / 70, g = 1;
    else if (nm >= 580 && nm < 645) r = 1, g = (645 - nm) / 65;
    else if (nm >= 645 && nm < 780) r = 1;
    // Both ends of the range are dimmed: f rises from 0.3 at 380 nm to 1 at 420, and falls from 1
    // at 700 towards 0.3 at 780.
    double f = 1;
    if (nm >= 380 && nm < 420) f = 0.3 + 0.7 * (nm - 380) / 40;
    else if (nm >= 700 && nm < 780) f = 0.3 + 0.7 * (780 - nm) / 80;
    // At 400 nm, r = 0.667, b = 1 and f = 0.65 give the levels 130, 0 and 180.
    const auto level = [f](double c) { return c > 0 ? static_cast<int>(255 * std::pow(c * f, 0.8)) : 0; };
    return rgb(level(r), level(g), level(b));
}

const Palettes& palettes() {
    static const Palettes tables;  // built once, on first use, thread-safe
    return tables;
}

}  // namespace

// n entries from 400 nm towards 780 nm, evenly spaced in 1/wavelength.
void spectral(uint32_t* out, int n, bool reversed) {
    for (int i = 0; i < n; ++i) {
        // 0.0025 is 1/400, and taking off the whole second constant would give 1/780, which i / n
        // < 1 never reaches. Entry 128 of 256 lies at about 528.8 nm, not at the midpoint 590.
        const double nm = 1.0 / (0.0025 - (static_cast<double>(i) / n) * 0.001217948717948718);
        out[reversed ? n - 1 - i : i] = wavelengthColor(nm);
    }
}

Palettes::Palettes() {
    for (int i = 0; i < 256; ++i) {
        gray[0][i] = kOpaque | static_cast<uint32_t>(i) * 0x010101u;
        gray[1][255 - i] = gray[0][i];
    }
    spectral(spectral256[0], 256, false);
    spectral(spectral256[1], 256, true);
    spectral(spectral1024[0], 1024, false);
    spectral(spectral1024[1], 1024, true);
    for (int i = 0; i < 1024; ++i) {
        // Each quarter moves one channel. ramp ends at 255 * 1020 / 1023 = 254, so entry 255 has
        // green 254 and the full 255 comes with entry 256.
        const int q = i & 255, ramp = q * 1020 / 1023;
        uint32_t c;
        if (i < 256) c = rgb(0, ramp, 255);
        else if (i < 512) c = rgb(0, 255, 255 - ramp);
        else if (i < 768) c = rgb(ramp, 255, 0);
        else c = rgb(255, 255 - ramp, 0);
        rainbow1024[0][i] = c;
        rainbow1024[1][1023 - i] = c;
    }
    // Samples rainbow1024, so it must follow the loop above. Both ends are hit: k = 255 takes
    // entry 1023, k = 128 entry 513.
    for (int d = 0; d < 2; ++d)
        for (int k = 0; k < 256; ++k) rainbow256[d][k] = rainbow1024[d][k * 1023 / 255];
}

const uint32_t* builtinPalette(int kind, int count) {
    const Palettes& p = palettes();
    // Odd kinds give 0, the ascending table; even kinds give 1, the reversed one.
    const int d = (kind - 1) & 1;
    if (count == 256) {
        if (kind <= 2) return p.gray[d];
        return kind <= 4 ? p.spectral256[d] : p.rainbow256[d];
    }
    if (count == 1024 && kind >= 3) return kind <= 4 ? p.spectral1024[d] : p.rainbow1024[d];
    return nullptr;
}

}  // namespace qx::image

extern "C" {

const uint32_t* QX_BMP_GetPalette(int kind, uint32_t* out, int count) {
    if (kind < 1 || kind > 6) return out;
    if (const uint32_t* table = builtinPalette(kind, count)) {
        // Without a buffer the caller gets the shared table itself, which it must neither write
        // nor free.
        if (!out) return table;
        std::memcpy(out, table, static_cast<size_t>(count) * sizeof *table);
        return out;
    }
    // Other counts have no table to hand out, so they need the caller's buffer.
    if (!out || count < 1) return out;
    const int d = (kind - 1) & 1;
    if (kind <= 2) {
        // Dividing by count keeps the index below 255: with 16 entries the last one takes gray 15
        // * 255 / 16 = 239.
        const uint32_t* gray = builtinPalette(kind, 256);
        for (int i = 0; i < count; ++i) out[i] = gray[static_cast<int64_t>(i) * 255 / count];
    } else if (kind <= 4) {
        spectral(out, count, d == 1);
    } else {
        const uint32_t* rainbow = builtinPalette(kind, 1024);
        for (int i = 0; i < count; ++i) out[i] = rainbow[static_cast<int64_t>(i) * 1023 / count];
    }
    return out;
}

// Meant to be called twice: a bitmap without usable pixels only gets the layout filled in, and
// once it has pixels, row k - 1 receives palette k.
int QX_BMP_MakePalettes(qx_bitmap_st* bmp) {
    if (!bmp) return QX_IMG_ERR_NULL;
    if (QX_BMP_Verify(bmp) < 0 || !bmp->data) {
        // Tell the caller what to provide: six rows of 256 colours.
        QX_BMP_SetInfo(bmp, 256, 6, 32, 1024, nullptr);
        return QX_IMG_OK;
    }
    if (bmp->bitPerPixel != 32) return QX_IMG_ERR_FORMAT;
    // Rows need not be 4-byte aligned: each palette is made aside and copied in.
    std::vector<uint32_t> line(static_cast<size_t>(bmp->width));
    // A bitmap with fewer than six rows gets just the first kinds; rows past the sixth stay
    // untouched.
    for (int k = 1; k <= std::min(6, bmp->height); ++k) {
        QX_BMP_GetPalette(k, line.data(), bmp->width);
        std::memcpy(row(bmp, k - 1), line.data(), line.size() * sizeof(uint32_t));
    }
    return QX_IMG_OK;
}

}  // extern "C"
