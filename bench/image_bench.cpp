// Image core against OpenCV (and libswscale for YUYV), 1920x1080, one thread each. Each operation
// has a "qx" and a peer entry; compare their times within one run.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <qx/image/bitmap_object.h>
#include <qx/image/convert.h>
#include <qx/image/copy_resize.h>
#include <qx/image/rotate_flip.h>

#include <cstring>
#include <random>

#include "ffmpeg.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A frame-sized picture with deterministic, varied contents, usable by both sides.
struct Picture {
    // mat is only a header over bmp's pixels, with the same line stride, so both libraries work on
    // one buffer. The bitmap must therefore outlive the header, and must not be reallocated while
    // mat is in use.
    qx_bitmap_ct bmp;
    cv::Mat mat;
    Picture(int w, int h, int bpp, bool fill = true) {
        bmp.Allocate(w, h, bpp, 0, nullptr);
        const int type = bpp == 8 ? CV_8UC1 : bpp == 16 ? CV_16UC1 : bpp == 24 ? CV_8UC3 : CV_8UC4;
        mat = cv::Mat(h, w, type, bmp.data, static_cast<size_t>(bmp.bytePerLine));
        if (!fill) return;
        std::mt19937 rng(42);
        // The fixed seed gives every run and both sides of a pair the same bytes. The loop covers
        // bytePerLine * h, so any padding at the end of a line is filled as well.
        for (int i = 0; i < bmp.bytePerLine * h; ++i) bmp.data[i] = static_cast<uint8_t>(rng() >> 7);
        // Clearing the top two bits of each high byte limits a little-endian sample to 0x3FFF:
        // 0xFFFF becomes 0x3FFF, that is 16383.
        if (bpp == 16)  // 14-bit thermal-like samples
            for (int i = 0; i < bmp.bytePerLine * h; i += 2) bmp.data[i + 1] &= 0x3F;
    }
};

// The limit is global to OpenCV and stays set for the benchmarks that follow; run() sets it again
// each time, so no entry depends on the order.
void single(benchmark::State&) { cv::setNumThreads(1); }

// Times f alone: callers build their pictures and contexts before calling, so allocation and
// random filling stay outside the measured loop.
template <class F> void run(benchmark::State& state, F f) {
    single(state);
    for (auto _ : state) {
        f();
        // Makes the compiler assume memory is read here, so that it cannot drop or postpone the
        // pixel writes of f.
        benchmark::ClobberMemory();
    }
    // An item is one pixel of a full 1920x1080 frame, whatever f really touches: CopyRect moves
    // fewer and ResizeDouble writes more. The rate is thus comparable inside a pair, not between
    // operations.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The qx conversions all make the same call; the depths given to the two Pictures, here 24 and 8,
// are what tells them apart. The OpenCV peers name a colour code instead, and it has to agree with
// those depths.
void BgrToGray_qx(benchmark::State& s) {
    Picture src(kWidth, kHeight, 24), dst(kWidth, kHeight, 8, false);
    run(s, [&] { QX_BMP_Convert(src.bmp, dst.bmp); });
}
void BgrToGray_opencv(benchmark::State& s) {
    Picture src(kWidth, kHeight, 24), dst(kWidth, kHeight, 8, false);
    run(s, [&] { cv::cvtColor(src.mat, dst.mat, cv::COLOR_BGR2GRAY); });
}

void GrayToBgr_qx(benchmark::State& s) {
    Picture src(kWidth, kHeight, 8), dst(kWidth, kHeight, 24, false);
    run(s, [&] { QX_BMP_Convert(src.bmp, dst.bmp); });
}
void GrayToBgr_opencv(benchmark::State& s) {
    Picture src(kWidth, kHeight, 8), dst(kWidth, kHeight, 24, false);
    run(s, [&] { cv::cvtColor(src.mat, dst.mat, cv::COLOR_GRAY2BGR); });
}

void BgrToBgra_qx(benchmark::State& s) {
    Picture src(kWidth, kHeight, 24), dst(kWidth, kHeight, 32, false);
    run(s, [&] { QX_BMP_Convert(src.bmp, dst.bmp); });
}
void BgrToBgra_opencv(benchmark::State& s) {
    Picture src(kWidth, kHeight, 24), dst(kWidth, kHeight, 32, false);
    run(s, [&] { cv::cvtColor(src.mat, dst.mat, cv::COLOR_BGR2BGRA); });
}

void BgraToBgr_qx(benchmark::State& s) {
    Picture src(kWidth, kHeight, 32), dst(kWidth, kHeight, 24, false);
    run(s, [&] { QX_BMP_Convert(src.bmp, dst.bmp); });
}
void BgraToBgr_opencv(benchmark::State& s) {
    Picture src(kWidth, kHeight, 32), dst(kWidth, kHeight, 24, false);
    run(s, [&] { cv::cvtColor(src.mat, dst.mat, cv::COLOR_BGRA2BGR); });
}

const qx_rect_st kRect{200, 100, 1280, 720};
void CopyRect_qx(benchmark::State& s) {
    Picture src(kWidth, kHeight, 24), dst(kWidth, kHeight, 24, false);
    run(s, [&] { QX_BMP_Copy(src.bmp, &kRect, dst.bmp, 300, 200); });
}
void CopyRect_opencv(benchmark::State& s) {
    Picture src(kWidth, kHeight, 24), dst(kWidth, kHeight, 24, false);
    // Offsets and size must match the qx entry. The target ends at x 300 + 1280 = 1580 and y 200 +
    // 720 = 920, inside the frame. As both regions agree in size and type, copyTo writes into
    // dst's own pixels instead of allocating.
    const cv::Rect from(kRect.x, kRect.y, kRect.width, kRect.height), to(300, 200, kRect.width, kRect.height);
    run(s, [&] { src.mat(from).copyTo(dst.mat(to)); });
}

template <int Num, int Den> void Resize_qx(benchmark::State& s) {
    // Multiplying before dividing keeps the integer arithmetic exact: 1920 * 1 / 2 is 960, whereas
    // 1 / 2 taken first would be 0.
    Picture src(kWidth, kHeight, 24), dst(kWidth * Num / Den, kHeight * Num / Den, 24, false);
    run(s, [&] { QX_BMP_Resize(src.bmp, dst.bmp, false); });
}
template <int Num, int Den> void Resize_opencv(benchmark::State& s) {
    Picture src(kWidth, kHeight, 24), dst(kWidth * Num / Den, kHeight * Num / Den, 24, false);
    // With both factors 0, OpenCV derives the scale from the target size, which is the size dst
    // already has, so its buffer is kept.
    run(s, [&] { cv::resize(src.mat, dst.mat, dst.mat.size(), 0, 0, cv::INTER_NEAREST); });
}

template <int Code, int Bpp = 24> void Rotate_qx(benchmark::State& s) {
    // Odd codes are the quarter turns, which swap width and height: code 3 gives a 1080x1920
    // target, code 2 keeps 1920x1080.
    const bool exchanged = Code & 1;
    Picture src(kWidth, kHeight, Bpp), dst(exchanged ? kHeight : kWidth, exchanged ? kWidth : kHeight, Bpp, false);
    run(s, [&] { QX_BMP_RotateFlip(src.bmp, Code, dst.bmp); });
}
template <int Code, int Bpp = 24> void Rotate_opencv(benchmark::State& s) {
    const bool exchanged = Code & 1;
    Picture src(kWidth, kHeight, Bpp), dst(exchanged ? kHeight : kWidth, exchanged ? kWidth : kHeight, Bpp, false);
    // Code is a compile-time constant, so one branch at most does work. The mapping is 1
    // clockwise, 2 half turn, 3 counterclockwise, 4 left-right mirror; a new code needs a branch
    // here, or the peer would time an empty body.
    run(s, [&] {
        if (Code == 1) cv::rotate(src.mat, dst.mat, cv::ROTATE_90_CLOCKWISE);
        if (Code == 2) cv::rotate(src.mat, dst.mat, cv::ROTATE_180);
        if (Code == 3) cv::rotate(src.mat, dst.mat, cv::ROTATE_90_COUNTERCLOCKWISE);
        if (Code == 4) cv::flip(src.mat, dst.mat, 1);
    });
}

void Word16To8_qx(benchmark::State& s) {
    Picture src(kWidth, kHeight, 16), dst(kWidth, kHeight, 8, false);
    run(s, [&] { QX_BMP_Convert(src.bmp, dst.bmp); });
}
void Word16To8_opencv(benchmark::State& s) {
    Picture src(kWidth, kHeight, 16), dst(kWidth, kHeight, 8, false);
    // Dividing by 64 brings 14 bits down to 8: 6400 becomes 100, and the largest sample, 16383,
    // gives 255.98, which rounds to 256 and saturates at 255.
    run(s, [&] { cv::convertScaleAbs(src.mat, dst.mat, 1.0 / 64); });
}

void RgbToYuyv_qx(benchmark::State& s) {
    Picture src(kWidth, kHeight, 24);
    av_yuv422_ct yuv;
    yuv.avAllocate(kWidth, kHeight);
    run(s, [&] { yuv.avConvertFrom(src.bmp); });
}
void RgbToYuyv_swscale(benchmark::State& s) {
    Picture src(kWidth, kHeight, 24);
    av_yuv422_ct yuv;
    yuv.avAllocate(kWidth, kHeight);
    // Point sampling is the cheapest swscale path and, like ours, takes chroma without a filter.
    SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR24, kWidth, kHeight, AV_PIX_FMT_YUYV422,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    const uint8_t* in[1] = {src.bmp.data};
    const int inLine[1] = {src.bmp.bytePerLine};
    uint8_t* out[1] = {yuv.data};
    const int outLine[1] = {yuv.bytePerLine};
    run(s, [&] { sws_scale(sws, in, inLine, 0, kHeight, out, outLine); });
    sws_freeContext(sws);
}

}  // namespace

// Entries run in the order they are registered, so keeping each peer directly after its qx entry
// puts the two times side by side and close together in time.
BENCHMARK(BgrToGray_qx);
BENCHMARK(BgrToGray_opencv);
BENCHMARK(GrayToBgr_qx);
BENCHMARK(GrayToBgr_opencv);
BENCHMARK(BgrToBgra_qx);
BENCHMARK(BgrToBgra_opencv);
BENCHMARK(BgraToBgr_qx);
BENCHMARK(BgraToBgr_opencv);
BENCHMARK(CopyRect_qx);
BENCHMARK(CopyRect_opencv);
// Name replaces the template spelling in the report, and filters then match the new name.
BENCHMARK(Resize_qx<1, 2>)->Name("ResizeHalf_qx");
BENCHMARK(Resize_opencv<1, 2>)->Name("ResizeHalf_opencv");
BENCHMARK(Resize_qx<2, 1>)->Name("ResizeDouble_qx");
BENCHMARK(Resize_opencv<2, 1>)->Name("ResizeDouble_opencv");
BENCHMARK(Rotate_qx<1>)->Name("Rotate90_qx");
BENCHMARK(Rotate_opencv<1>)->Name("Rotate90_opencv");
BENCHMARK(Rotate_qx<2>)->Name("Rotate180_qx");
BENCHMARK(Rotate_opencv<2>)->Name("Rotate180_opencv");
BENCHMARK(Rotate_qx<3>)->Name("Rotate270_qx");
BENCHMARK(Rotate_opencv<3>)->Name("Rotate270_opencv");
BENCHMARK(Rotate_qx<4>)->Name("Mirror_qx");
BENCHMARK(Rotate_opencv<4>)->Name("Mirror_opencv");
BENCHMARK(Rotate_qx<1, 8>)->Name("Rotate90Gray_qx");
BENCHMARK(Rotate_opencv<1, 8>)->Name("Rotate90Gray_opencv");
BENCHMARK(Rotate_qx<3, 8>)->Name("Rotate270Gray_qx");
BENCHMARK(Rotate_opencv<3, 8>)->Name("Rotate270Gray_opencv");
BENCHMARK(Word16To8_qx);
BENCHMARK(Word16To8_opencv);
BENCHMARK(RgbToYuyv_qx);
BENCHMARK(RgbToYuyv_swscale);

BENCHMARK_MAIN();
