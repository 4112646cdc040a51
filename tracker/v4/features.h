// What the appearance tracker compares: per sample a grey level, two colour differences (so that a
// red coat and a black one of the same brightness differ) and a coarse colour bin for the colour
// likelihood.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "patch_sampler.h"

namespace qx::tracker {

constexpr int kFeatureChannels = 3;
constexpr int kColourBins = 512;  // 3 bits per channel, blue highest

// Planes of width x height samples, row by row. Used by one thread at a time; no locks.
struct Features {
    int width = 0, height = 0;
    std::array<std::vector<float>, kFeatureChannels> planes;
    std::vector<uint16_t> bins;
};

void featuresOf(const Patch& patch, Features* out);

// The width x height part of f at (x, y), which must lie inside f.
Features cropped(const Features& f, int x, int y, int width, int height);

}  // namespace qx::tracker
