// The fast row kernels against their scalar builds, over widths around the vector step and
// inputs biased to the edges of each channel's range.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kernels/row_kernels.h"
#include "kernels/walk_kernels.h"

namespace fast = qx::image::fast;
namespace scalar = qx::image::scalar;

namespace {

// One pixel, then one below, at and one above 16, then two steps of 16 with 2 pixels left over,
// and last a long row of 120 steps with 1 left over. The leftovers exercise the code that finishes
// a row.
constexpr int kWidths[] = {1, 15, 16, 17, 34, 1921};

// Bytes that are mostly extremes (0, 1, 127, 128, 254, 255), some random; the seed is printed.
std::vector<uint8_t> edgeBiased(size_t n, uint32_t seed) {
    // Saturation and rounding differ between two builds mostly at the ends of the range and around
    // the middle, so two draws in three take one of these values. The generator's sequence is
    // fixed by the standard, so a printed seed reproduces the input.
    static const uint8_t edges[] = {0, 1, 127, 128, 254, 255};
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = rng() % 3 ? edges[rng() % 6] : static_cast<uint8_t>(rng());
    return v;
}

// Runs a kernel's two builds on the same input and compares whole outputs (guard bytes included).
template <class Run> void compare(const char* name, size_t inPerPixel, size_t outPerPixel, Run run) {
    // The callback gets true for the fast build and false for the scalar one, and must write w
    // pixels of outPerPixel bytes.
    for (int w : kWidths) {
        const uint32_t seed = 1234u + static_cast<uint32_t>(w);
        const auto in = edgeBiased(inPerPixel * w + 8, seed);
        // There is room for one more pixel and 8 bytes behind the row, filled with 0x5A in both
        // copies. For width 16 and 3 bytes a pixel that is 59 bytes, 48 written and 11 guarding,
        // so a build that writes past the row differs from the other.
        std::vector<uint8_t> a(outPerPixel * (w + 1) + 8, 0x5A), b = a;
        run(true, in.data(), a.data(), w);
        run(false, in.data(), b.data(), w);
        // A fatal failure returns from this helper and not from the test that called it, so the
        // kernels listed after it still run.
        ASSERT_EQ(a, b) << name << " width " << w << " seed " << seed;
    }
}

TEST(RowKernels, FastMatchesScalar) {
    compare("grayToBgr", 1, 3, [](bool f, const uint8_t* s, uint8_t* d, int w) { (f ? fast::grayToBgr : scalar::grayToBgr)(s, d, w); });
    compare("grayToBgra", 1, 4, [](bool f, const uint8_t* s, uint8_t* d, int w) { (f ? fast::grayToBgra : scalar::grayToBgra)(s, d, w); });
    compare("grayToWord", 1, 2, [](bool f, const uint8_t* s, uint8_t* d, int w) { (f ? fast::grayToWord : scalar::grayToWord)(s, d, w); });
    compare("bgrToBgra", 3, 4, [](bool f, const uint8_t* s, uint8_t* d, int w) { (f ? fast::bgrToBgra : scalar::bgrToBgra)(s, d, w); });
    compare("bgraToBgr", 4, 3, [](bool f, const uint8_t* s, uint8_t* d, int w) { (f ? fast::bgraToBgr : scalar::bgraToBgr)(s, d, w); });
    // The kernels that read colour take the source pixel size as an argument, so both the packed
    // form and the one with a fourth byte are run.
    for (int pb : {3, 4}) {
        compare("bgrToYuyv", pb, 2, [pb](bool f, const uint8_t* s, uint8_t* d, int w) { (f ? fast::bgrToYuyv : scalar::bgrToYuyv)(s, pb, d, w); });
        compare("bgrToLuma", pb, 1, [pb](bool f, const uint8_t* s, uint8_t* d, int w) { (f ? fast::bgrToLuma : scalar::bgrToLuma)(s, pb, d, w); });
        compare("bgrToLumaWord", pb, 2, [pb](bool f, const uint8_t* s, uint8_t* d, int w) { (f ? fast::bgrToLumaWord : scalar::bgrToLumaWord)(s, pb, d, w); });
    }
    // 65536 entries cover every value of a 16-bit word, so the full mask cannot index outside the
    // table, and 0x3FF limits the index to the first 1024. The multiplication spreads the index
    // over all four bytes, so a wrong entry or a wrong byte of it is likely to show.
    std::vector<uint32_t> table(65536);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint32_t>(i * 2654435761u);
    for (int db = 1; db <= 4; ++db)
        for (uint32_t mask : {0x3FFu, 0xFFFFu})
            compare("lookupWords", 2, db, [&](bool f, const uint8_t* s, uint8_t* d, int w) {
                (f ? fast::lookupWords : scalar::lookupWords)(s, mask, table.data(), d, db, w);
            });
    std::vector<uint8_t> bytes(65536);
    // The product is formed before the shift, and the cast keeps 8 bits of it from bit 13 up, so
    // neighbouring entries differ irregularly.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    for (uint32_t mask : {0x3FFu, 0xFFFFu})
        compare("lookupBytes", 2, 1, [&](bool f, const uint8_t* s, uint8_t* d, int w) {
            (f ? fast::lookupBytes : scalar::lookupBytes)(s, mask, bytes.data(), d, w);
        });
    for (int pb = 1; pb <= 4; ++pb) {
        compare("reversePixels", pb, pb, [pb](bool f, const uint8_t* s, uint8_t* d, int w) { (f ? fast::reversePixels : scalar::reversePixels)(s, d, pb, w); });
        // Source and destination have the same width here, so the column list has to stay below w
        // to remain inside the input.
        compare("gatherPixels", pb, pb, [pb](bool f, const uint8_t* s, uint8_t* d, int w) {
            std::vector<int32_t> columns(static_cast<size_t>(w));
            // The columns rise by 0 or 1, at a ratio close to 7/8, so that some repeat. For w = 16
            // the factor is 115/128: i = 0 and 1 both give column 0, i = 2 gives 1, and i = 15
            // gives 13.
            for (int i = 0; i < w; ++i) columns[i] = static_cast<int32_t>((int64_t{w} * 7 + 3) * i / (8 * int64_t{w}));
            (f ? fast::gatherPixels : scalar::gatherPixels)(s, columns.data(), d, pb, w);
        });
    }
}

TEST(WalkKernels, FastMatchesScalarForEveryDirection) {
    // The eight orientations are the combinations of axis exchange, column direction and row
    // direction, and each is run for every pixel size and width.
    const int h = 37;
    for (int pb = 1; pb <= 4; ++pb)
        for (int w : kWidths) {
            const ptrdiff_t line = static_cast<ptrdiff_t>(w) * pb;  // no spare bytes: the last pixel ends the block
            const auto src = edgeBiased(static_cast<size_t>(line) * h, 99u + static_cast<uint32_t>(w));
            for (int exchanged = 0; exchanged < 2; ++exchanged)
                for (int forwardColumns = 0; forwardColumns < 2; ++forwardColumns)
                    for (int forwardRows = 0; forwardRows < 2; ++forwardRows) {
                        // A mirrored axis is walked with a negative step, which needs the origin
                        // at its far end. With both axes backwards the walk starts at the last
                        // pixel of the last row.
                        const ptrdiff_t columnStep = forwardColumns ? pb : -pb, rowStep = forwardRows ? line : -line;
                        const uint8_t* origin = src.data() + (forwardRows ? 0 : (h - 1) * line) + (forwardColumns ? 0 : (w - 1) * pb);
                        const int dw = exchanged ? h : w, dh = exchanged ? w : h;
                        // The 3 bytes behind each destination row belong to the compared vectors,
                        // so a build that writes over them alone fails the comparison.
                        const ptrdiff_t dline = static_cast<ptrdiff_t>(dw) * pb + 3;
                        std::vector<uint8_t> a(static_cast<size_t>(dline) * dh, 0x5A), b = a;
                        // si leads to the source of the next pixel in a destination row, sj to
                        // that of the next destination row. With the axes exchanged, one
                        // destination row runs down a source column: for 16 pixels of 3 bytes,
                        // both directions forward, si is 48 and sj is 3, and the destination is 37
                        // wide and 16 high.
                        const ptrdiff_t si = exchanged ? rowStep : columnStep, sj = exchanged ? columnStep : rowStep;
                        const uint8_t* end = src.data() + src.size();
                        fast::walkCopy(origin, si, sj, end, a.data(), dline, dw, dh, pb);
                        scalar::walkCopy(origin, si, sj, end, b.data(), dline, dw, dh, pb);
                        ASSERT_EQ(a, b) << "pixel bytes " << pb << " width " << w << " exchanged " << exchanged;
                    }
        }
}

}  // namespace
