// Plateau histogram equalisation of 9- to 16-bit images, and painting index images with palettes.
#include <qx/image/convert.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "bitmap_internal.h"
#include "convert_internal.h"
#include <platform/export_guard.h>
#include "kernels/row_kernels.h"
#include "palette_tables.h"

using namespace qx::image;
using qx::platform::guarded;

namespace {

uint16_t wordAt(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Counts of each masked level. Four interleaved sub-histograms keep runs of one level (a uniform
// background) from waiting on their own previous increment.
std::vector<uint32_t> histogram(const qx_bitmap_st& view, uint32_t mask) {
    const size_t n = static_cast<size_t>(mask) + 1;
    std::vector<uint32_t> parts(4 * n, 0);
    uint32_t* h0 = parts.data();
    uint32_t* h1 = h0 + n;
    uint32_t* h2 = h1 + n;
    uint32_t* h3 = h2 + n;
    for (int y = 0; y < view.height; ++y) {
        const uint8_t* s = row(&view, y);
        int x = 0;
        for (; x + 4 <= view.width; x += 4, s += 8) {
            ++h0[wordAt(s) & mask];
            ++h1[wordAt(s + 2) & mask];
            ++h2[wordAt(s + 4) & mask];
            ++h3[wordAt(s + 6) & mask];
        }
        for (; x < view.width; ++x, s += 2) ++h0[wordAt(s) & mask];
    }
    for (size_t i = 0; i < n; ++i) h0[i] += h1[i] + h2[i] + h3[i];
    parts.resize(n);
    return parts;
}

int equalise(const qx_bitmap_st* src, qx_bitmap_st* dst, int plateau, uintptr_t palette) {
    int status = verifyPixels(src);
    if (status < 0) return status;
    if (bytesPerPixel(src->bitPerPixel) != 2) return QX_IMG_ERR_FORMAT;
    if ((status = verifyPixels(dst)) < 0) return status;
    const int dstBytes = bytesPerPixel(dst->bitPerPixel);
    if (palette != 0 && dstBytes != 3 && dstBytes != 4) return QX_IMG_ERR_FORMAT;
    if (palette == 0 && dstBytes == 2 && dst->bitPerPixel >= src->bitPerPixel) return QX_IMG_ERR_FORMAT;
    // A plateau below 1 clips every count to nothing: there would be no total to divide by.
    if (plateau < 1) return QX_IMG_ERR_FORMAT;

    qx_bitmap_st from, to;
    commonViews(src, dst, &from, &to);
    const uint32_t mask = (1u << src->bitPerPixel) - 1;
    const std::vector<uint32_t> counts = histogram(from, mask);
    const int64_t first = std::min<int64_t>(counts[0], plateau);
    int64_t total = 0;
    for (uint32_t c : counts) total += std::min<int64_t>(c, plateau);

    const uint32_t* colours = nullptr;
    if (palette >= 1 && palette <= 6) {
        colours = builtinPalette(static_cast<int>(palette), 256);
    } else if (palette != 0) {
        auto* own = reinterpret_cast<uint32_t*>(palette);
        if (own[0] == 0) QX_BMP_GetPalette(QX_PALETTE_SPECTRAL, own, 256);
        colours = own;
    }
    // Entry of a level from d, the clipped counts of levels 1 to i.
    const int64_t levels = (int64_t{1} << dst->bitPerPixel) - 1;  // M - 1 for word destinations
    const auto entryOf = [&](int64_t d) -> uint32_t {
        if (colours) return colours[std::min<int64_t>(d * 255 / total, 255)];
        if (dstBytes == 2) return static_cast<uint32_t>(std::min(d * levels / total, levels));
        const int64_t v = std::min<int64_t>(d * 255 / total, 255);
        return dstBytes == 1 ? static_cast<uint32_t>(v) : 0xFF000000u | static_cast<uint32_t>(v) * 0x010101u;
    };
    // d only grows at occupied levels: an entry is computed again only when d has changed.
    const auto fill = [&](auto* table) {
        int64_t sum = 0, lastD = -1;
        uint32_t entry = 0;
        for (size_t i = 0; i < counts.size(); ++i) {
            sum += std::min<int64_t>(counts[i], plateau);
            const int64_t d = sum - first;
            if (d != lastD) entry = entryOf(lastD = d);
            table[i] = static_cast<std::remove_pointer_t<decltype(table)>>(entry);
        }
    };
    if (dstBytes == 1) {
        // A byte table keeps the lookups of the common 8-bit case in a quarter of the cache.
        std::vector<uint8_t> table(counts.size());
        fill(table.data());
        for (int y = 0; y < from.height; ++y) fast::lookupBytes(row(&from, y), mask, table.data(), row(&to, y), from.width);
    } else {
        std::vector<uint32_t> table(counts.size());
        fill(table.data());
        for (int y = 0; y < from.height; ++y)
            fast::lookupWords(row(&from, y), mask, table.data(), row(&to, y), dstBytes, from.width);
    }
    return QX_IMG_OK;
}

// Checks shared by the two palette painters; fills the views of the common area.
int paintChecks(const qx_bitmap_st* src, qx_bitmap_st* dst, const uint32_t* palette, qx_bitmap_st* from,
                qx_bitmap_st* to) {
    int status = verifyPixels(src);
    if (status < 0) return status;
    if (src->bitPerPixel > 16) return QX_IMG_ERR_FORMAT;
    if ((status = verifyPixels(dst)) < 0) return status;
    if (dst->bitPerPixel <= 16) return QX_IMG_ERR_FORMAT;
    if (!palette) return QX_IMG_ERR_NULL;
    commonViews(src, dst, from, to);
    return QX_IMG_OK;
}

// Paints every sample with colourOf(sample): 3 bytes for 24-bit destinations, the word for 32.
template <class ColourOf> void paint(const qx_bitmap_st& from, const qx_bitmap_st& to, ColourOf colourOf) {
    const bool wordSamples = from.bitPerPixel > 8;
    const int dstBytes = bytesPerPixel(to.bitPerPixel);
    for (int y = 0; y < from.height; ++y) {
        const uint8_t* s = row(&from, y);
        uint8_t* d = row(&to, y);
        for (int x = 0; x < from.width; ++x, d += dstBytes) {
            const uint32_t c = colourOf(wordSamples ? wordAt(s + 2 * x) : s[x]);
            std::memcpy(d, &c, static_cast<size_t>(dstBytes));
        }
    }
}

}  // namespace

extern "C" {

int QX_BMP_Convert2BppTo(const qx_bitmap_st* src, qx_bitmap_st* dst, int plateau, uintptr_t palette) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return equalise(src, dst, plateau, palette); });
}

int QX_Convert16bppTo8bppGray_Plateau(const qx_bitmap_st* src, qx_bitmap_st* dst, int plateau) {
    return QX_BMP_Convert2BppTo(src, dst, plateau, 0);
}

int QX_BMP_IndexToColor(const qx_bitmap_st* src, qx_bitmap_st* dst, const uint32_t* palette) {
    qx_bitmap_st from, to;
    const int status = paintChecks(src, dst, palette, &from, &to);
    if (status < 0) return status;
    paint(from, to, [palette](uint32_t s) { return palette[s]; });
    return QX_IMG_OK;
}

int QX_BMP_IndexToColor2(const qx_bitmap_st* src, qx_bitmap_st* dst, int low, int high, const uint32_t* palette,
                         uint32_t belowColor, uint32_t aboveColor) {
    qx_bitmap_st from, to;
    const int status = paintChecks(src, dst, palette, &from, &to);
    if (status < 0) return status;
    paint(from, to, [=](uint32_t s) {
        const int v = static_cast<int>(s);
        return v < low ? belowColor : v > high ? aboveColor : palette[v - low];
    });
    return QX_IMG_OK;
}

}  // extern "C"
