// A packed 24-bit picture of the tool's own (blue, green, red bytes; rows top-down, no padding).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx_redact {

struct BgrImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // 3 * width * height bytes

    BgrImage() = default;
    BgrImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 3) {}
    size_t stride() const { return static_cast<size_t>(width) * 3; }
    uint8_t* row(int y) { return pixels.data() + y * stride(); }
    const uint8_t* row(int y) const { return pixels.data() + y * stride(); }
};

}  // namespace qx_redact
