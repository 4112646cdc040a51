// Generated clips for the appearance tracker: figures (a head, a coat of one colour with a printed
// pattern, dark trousers) walking over a textured ground, optionally in front of or behind each
// other and behind a pillar. Each figure moves in a straight line and may grow or shrink on the
// way. Deterministic: frame n is always the same picture.
#pragma once

#include <qx/image/geometry.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qx_test {

struct Figure {
    // Box at the first and last frame of the clip; the box in between is interpolated.
    qx_rectF_st from, to;
    uint8_t coat[3];  // B, G, R
    int pattern;      // 0 horizontal bands, 1 vertical bands, 2 checks
};

struct Pillar {
    int x, width;  // full height of the frame, drawn over every figure
};

class WalkingScene {
public:
    static constexpr int kWidth = 320, kHeight = 240;

    WalkingScene(int frames, std::vector<Figure> figures, std::vector<Pillar> pillars = {})
        : frames_(frames), figures_(std::move(figures)), pillars_(std::move(pillars)) {}

    int frames() const { return frames_; }

    // True box of figure i in frame n.
    qx_rect_st truth(size_t i, int n) const {
        const Figure& f = figures_[i];
        const double t = frames_ > 1 ? static_cast<double>(n) / (frames_ - 1) : 0;
        auto mix = [&](float a, float b) { return a + (b - a) * t; };
        const double x = mix(f.from.x, f.to.x), y = mix(f.from.y, f.to.y);
        const double w = mix(f.from.width, f.to.width), h = mix(f.from.height, f.to.height);
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), static_cast<int>(std::lround(w)),
                static_cast<int>(std::lround(h))};
    }

    // Share of figure i's box that no pillar and no later figure covers in frame n.
    double visible(size_t i, int n) const {
        const qx_rect_st r = truth(i, n);
        int shown = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                if (owner(x, y, n) == static_cast<int>(i)) ++shown;
        return static_cast<double>(shown) / (static_cast<double>(r.width) * r.height);
    }

    // Frame n as packed B, G, R rows of `stride` bytes.
    void render(int n, uint8_t* bgr, int64_t stride) const {
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* line = bgr + y * stride;
            for (int x = 0; x < kWidth; ++x) {
                uint8_t c[3];
                const int who = owner(x, y, n);
                if (who == kPillar) {
                    c[0] = c[1] = c[2] = 150;
                } else if (who >= 0) {
                    const qx_rect_st r = truth(static_cast<size_t>(who), n);
                    figureColour(figures_[who], (x - r.x + 0.5) / r.width, (y - r.y + 0.5) / r.height, c);
                } else {
                    groundColour(x, y, c);
                }
                const uint32_t noise = hash(static_cast<uint32_t>(n) * 2654435761u ^ static_cast<uint32_t>(y * kWidth + x));
                for (int k = 0; k < 3; ++k)
                    line[3 * x + k] = static_cast<uint8_t>(std::clamp(c[k] + static_cast<int>((noise >> (8 * k)) % 13) - 6, 0, 255));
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
    static constexpr int kPillar = -2, kGround = -1;

    // What is seen at (x, y): a pillar, the last figure drawn there, or the ground.
    int owner(int x, int y, int n) const {
        for (const Pillar& p : pillars_)
            if (x >= p.x && x < p.x + p.width) return kPillar;
        for (size_t i = figures_.size(); i-- > 0;) {
            const qx_rect_st r = truth(i, n);
            if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return static_cast<int>(i);
        }
        return kGround;
    }

    static void figureColour(const Figure& f, double u, double v, uint8_t* c) {
        if (v < 0.16) {  // head: skin in the middle, ground-like dark hair at the sides
            const bool face = std::abs(u - 0.5) < 0.25;
            c[0] = face ? 120 : 40;
            c[1] = face ? 150 : 45;
            c[2] = face ? 200 : 50;
            return;
        }
        if (v < 0.6) {  // coat with its print
            const bool mark = f.pattern == 0   ? static_cast<int>(v * 20) % 2 == 0
                              : f.pattern == 1 ? static_cast<int>(u * 6) % 2 == 0
                                               : (static_cast<int>(u * 4) + static_cast<int>(v * 10)) % 2 == 0;
            for (int k = 0; k < 3; ++k) c[k] = static_cast<uint8_t>(mark ? f.coat[k] * 0.6 : f.coat[k]);
            return;
        }
        const bool leg = std::abs(u - 0.5) > 0.08;  // two legs with a gap
        c[0] = leg ? 90 : 110;
        c[1] = leg ? 50 : 120;
        c[2] = leg ? 40 : 110;
    }

    static void groundColour(int x, int y, uint8_t* c) {
        // Paving stones of 16 x 8 with joints: structure at every place, nothing like a figure.
        const uint32_t h = hash(static_cast<uint32_t>(x / 16 + (y / 8 % 2) * 7) * 73856093u ^ static_cast<uint32_t>(y / 8) * 19349663u);
        const bool joint = x % 16 == 0 || y % 8 == 0;
        const int grey = joint ? 95 : 130 + static_cast<int>(h % 40);
        c[0] = static_cast<uint8_t>(grey);
        c[1] = static_cast<uint8_t>(grey + 5);
        c[2] = static_cast<uint8_t>(grey + 3);
    }

    static uint32_t hash(uint32_t v) {
        v ^= v >> 16;
        v *= 0x7feb352du;
        v ^= v >> 15;
        v *= 0x846ca68bu;
        return v ^ (v >> 16);
    }

    int frames_;
    std::vector<Figure> figures_;
    std::vector<Pillar> pillars_;
};

}  // namespace qx_test
