// Fuzz target of the edge operators and the FFT: arbitrary sizes, depths and rectangles must give
// a status, never an access outside the bitmaps; a successful Canny leaves only 0 and 255 inside
// its rectangle; the FFT takes exactly powers of two and gives the sum of the bytes at index 0.
#include <qx/analysis/edges.h>
#include <qx/analysis/fft.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis_bitmaps.h"
#include "fuzz_support.h"

namespace {

constexpr int kMaxSide = 40;  // pictures stay small: every input runs the whole operator set

void fuzzFft(fuzz_bytes_ct& in) {
    // Mostly powers of two up to 128, sometimes any size from -2 up.
    const bool any = in.next() % 4 == 0;
    const int h = any ? in.small(100) : 1 << (in.next() % 8), w = any ? in.small(100) : 1 << (in.next() % 8);
    std::vector<uint8_t> data(static_cast<size_t>(h > 0 && w > 0 ? h * w : 0) + 1);
    double sum = 0;
    for (size_t k = 0; k + 1 < data.size(); ++k) sum += data[k] = in.next();
    qx_fftResult_st r{};
    const int status = QX_FFT(data.data(), &r, h, w);
    const bool powers = h > 0 && w > 0 && (h & (h - 1)) == 0 && (w & (w - 1)) == 0;
    fuzz_check(status == (powers ? 0 : -2));
    if (status == 0) {
        fuzz_check(std::fabs(r.real[0] - sum) <= 1e-9 * (sum + 1) && std::fabs(r.imag[0]) <= 1e-9 * (sum + 1));
        for (int k = 0; k < h * w; ++k) fuzz_check(r.image[k] == 0);
    } else {
        fuzz_check(!r.real && !r.imag && !r.image);
    }
    std::free(r.real);
    std::free(r.imag);
    std::free(r.image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_bytes_ct in(data, size);
    fuzz_bitmap_ct src(in, kMaxSide);
    const int w = src.bmp()->width, h = src.bmp()->height;
    // Mostly destinations that fit (a little larger), sometimes anything.
    auto destination = [&](int bits) {
        return in.next() % 4 != 0 ? fuzz_bitmap_ct(in, w + in.next() % 3, h + in.next() % 3, bits) : fuzz_bitmap_ct(in, kMaxSide);
    };
    fuzz_bitmap_ct dst = destination(src.bmp()->bitPerPixel);
    QX_EDA_Sobel(src.bmp(), dst.bmp());
    QX_EDA_Prewitt(src.bmp(), dst.bmp());
    QX_EDA_Roberts(src.bmp(), dst.bmp());
    fuzz_bitmap_ct edges = destination(8);
    // Mostly a rectangle inside the source, sometimes one across or outside it.
    qx_rect_st roi{in.below(w), in.below(h), 0, 0};
    roi.width = in.below(w - roi.x) + 1;
    roi.height = in.below(h - roi.y) + 1;
    if (in.next() % 4 == 0) roi = {roi.x + in.small(5), roi.y + in.small(5), roi.width + in.small(5), roi.height + in.small(5)};
    const int high = in.next() * 8, low = in.next() * 8;
    if (QX_EDA_Canny(src.bmp(), edges.bmp(), &roi, high, low) == 0)
        for (int y = roi.y; y < roi.y + roi.height; ++y)
            for (int x = roi.x; x < roi.x + roi.width; ++x) {
                const uint8_t v = edges.bmp()->data[static_cast<ptrdiff_t>(y) * edges.bmp()->bytePerLine + x];
                fuzz_check(v == 0 || v == 255);
            }
    fuzzFft(in);
    return 0;
}
