// A generated video for the tracker: a textured 60 x 60 target of four colours moving along a
// smooth closed path (at most 8 pixels a frame) over a tiled background that shares two of the
// target's colours. Deterministic: frame n is always the same picture. Shared by the tests and
// the benchmark.
#pragma once

#include <qx/image/geometry.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qx_test {

struct Bgr {
    uint8_t b, g, r;
};

class MovingTargetSequence {
public:
    static constexpr int kWidth = 640, kHeight = 480, kSize = 60, kFrames = 200;
    // Colours sit in the middle of their 3-bit bins, so the pixel noise never moves them out.
    static constexpr Bgr kRed{48, 48, 208}, kGreen{80, 176, 48}, kBlue{208, 112, 48}, kYellow{48, 208, 208};

    // The target's true rectangle in frame n.
    static qx_rect_st truth(int n) {
        const double t = 2 * M_PI * n / kFrames;
        const int x = static_cast<int>(std::lround(290 + 180 * std::sin(t)));
        const int y = static_cast<int>(std::lround(210 + 90 * std::sin(2 * t)));
        return {x, y, kSize, kSize};
    }

    // Target pattern: diagonal bands, red 55 %, green 25 %, blue 12 %, yellow 8 %.
    static Bgr targetColour(int u, int v) {
        const int band = (3 * u + 5 * v) % 100;
        return band < 55 ? kRed : band < 80 ? kGreen : band < 92 ? kBlue : kYellow;
    }

    // Background: 20 x 20 tiles of grays, with blue and yellow tiles among them.
    static Bgr backgroundColour(int x, int y) {
        const uint32_t h = mix(static_cast<uint32_t>(x / 20) * 73856093u ^ static_cast<uint32_t>(y / 20) * 19349663u);
        const uint32_t pick = h % 100;
        if (pick < 12) return kBlue;
        if (pick < 22) return kYellow;
        const uint8_t gray = static_cast<uint8_t>(16 + 32 * (h / 100 % 8));
        return {gray, gray, gray};
    }

    // Frame n as packed B, G, R rows of `stride` bytes; `hidden` leaves the target out.
    static void render(int n, uint8_t* bgr, int64_t stride, bool hidden = false) {
        const qx_rect_st t = truth(n);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* line = bgr + y * stride;
            for (int x = 0; x < kWidth; ++x) {
                const bool inTarget = !hidden && x >= t.x && x < t.x + kSize && y >= t.y && y < t.y + kSize;
                const Bgr c = inTarget ? targetColour(x - t.x, y - t.y) : backgroundColour(x, y);
                const uint32_t noise = mix(static_cast<uint32_t>(n) * 2654435761u ^ static_cast<uint32_t>(y * kWidth + x));
                line[3 * x] = jitter(c.b, noise);
                line[3 * x + 1] = jitter(c.g, noise >> 8);
                line[3 * x + 2] = jitter(c.r, noise >> 16);
            }
        }
    }

    static double intersectionOverUnion(const qx_rect_st& a, const qx_rect_st& b) {
        const int w = std::max(0, std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x));
        const int h = std::max(0, std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y));
        const double overlap = static_cast<double>(w) * h;
        return overlap / (static_cast<double>(a.width) * a.height + static_cast<double>(b.width) * b.height - overlap);
    }

private:
    static uint32_t mix(uint32_t v) {
        v ^= v >> 16;
        v *= 0x7feb352du;
        v ^= v >> 15;
        v *= 0x846ca68bu;
        return v ^ (v >> 16);
    }
    // +-12 around the bin centre, never across a bin edge.
    static uint8_t jitter(uint8_t centre, uint32_t noise) { return static_cast<uint8_t>(centre + static_cast<int>(noise % 25) - 12); }
};

}  // namespace qx_test
