#include "tracking_scale.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qx_redact {
namespace {

constexpr int kMaxTrackingWidth = 1280;
constexpr int kMaxTrackingHeight = 720;
constexpr int kMaxTableFactor = 16;  // a table of the means: 65281 bytes for 16 x 16 blocks
constexpr int kMaxShortSumFactor = 65535 / 255;

int ceil_div(int a, int b) { return (a + b - 1) / b; }

// The mean of `count` pixels whose channel values add up to `sum`, rounded to the nearest.
inline uint8_t mean(uint32_t sum, uint32_t count) { return static_cast<uint8_t>((sum + count / 2) / count); }

// `out` = the full picture shrunk by `factor` (the template's Factor when that is not 0, so that the
// common factor gets loops of a known length): the rows of each block are summed first, a plain
// loop the compiler vectorises, then each run of `factor` pixels of the sums becomes one pixel.
// Whole blocks divide by a constant, or through `means` (the mean of each sum of a whole block)
// when it is not empty; the partial blocks at the right and bottom edges are the mean of the
// pixels there are. Sum holds `factor` values of 255.
template <class Sum, int Factor>
void shrink_blocks(const uint8_t* bgr, size_t stride, int full_w, int full_h, int factor,
                   const std::vector<uint8_t>& means, BgrImage* out) {
    const int f = Factor ? Factor : factor;
    const size_t row_bytes = static_cast<size_t>(full_w) * 3;
    const int whole_w = full_w / f;  // tracking columns made of whole blocks
    const uint32_t area = static_cast<uint32_t>(f * f);
    const auto whole_mean = [&](uint32_t sum) {
        if (Factor) return mean(sum, Factor * Factor);
        return means.empty() ? mean(sum, area) : means[sum];
    };
    std::vector<Sum> sums(row_bytes);
    for (int ty = 0; ty < out->height; ++ty) {
        const int y0 = ty * f, rows = std::min(f, full_h - y0);
        const uint8_t* first = bgr + static_cast<size_t>(y0) * stride;
        for (size_t i = 0; i < row_bytes; ++i) sums[i] = first[i];
        for (int y = 1; y < rows; ++y) {
            const uint8_t* src = first + static_cast<size_t>(y) * stride;
            for (size_t i = 0; i < row_bytes; ++i) sums[i] = static_cast<Sum>(sums[i] + src[i]);
        }
        uint8_t* dst = out->row(ty);
        const Sum* s = sums.data();
        if (rows == f) {
            for (int tx = 0; tx < whole_w; ++tx, s += 3 * f)
                for (int c = 0; c < 3; ++c) {
                    uint32_t sum = 0;
                    for (int k = 0; k < f; ++k) sum += s[3 * k + c];
                    dst[3 * tx + c] = whole_mean(sum);
                }
        }
        for (int tx = rows == f ? whole_w : 0; tx < out->width; ++tx) {
            const int x0 = tx * f, cols = std::min(f, full_w - x0);
            for (int c = 0; c < 3; ++c) {
                uint32_t sum = 0;
                for (int k = 0; k < cols; ++k) sum += sums[static_cast<size_t>(3 * (x0 + k) + c)];
                dst[3 * tx + c] = mean(sum, static_cast<uint32_t>(rows * cols));
            }
        }
    }
}

}  // namespace

TrackingScale::TrackingScale(int width, int height)
    : m_full_w(width),
      m_full_h(height),
      m_factor(std::max({1, ceil_div(width, kMaxTrackingWidth), ceil_div(height, kMaxTrackingHeight)})),
      m_width(ceil_div(width, m_factor)),
      m_height(ceil_div(height, m_factor)) {
    if (m_factor <= 2 || m_factor > kMaxTableFactor) return;  // nothing to divide, a shift, or too large
    const uint32_t area = static_cast<uint32_t>(m_factor * m_factor);
    m_means.resize(area * 255 + 1);
    for (uint32_t s = 0; s < m_means.size(); ++s) m_means[s] = mean(s, area);
}

Rect TrackingScale::to_tracking(const Rect& r) const {
    const int left = std::clamp(r.x / m_factor, 0, m_width - 1);
    const int top = std::clamp(r.y / m_factor, 0, m_height - 1);
    const int right = std::clamp(ceil_div(r.right(), m_factor), left + 1, m_width);
    const int bottom = std::clamp(ceil_div(r.bottom(), m_factor), top + 1, m_height);
    return {left, top, right - left, bottom - top};
}

Rect TrackingScale::to_full(const Rect& r) const {
    return intersect({r.x * m_factor, r.y * m_factor, r.w * m_factor, r.h * m_factor}, {0, 0, m_full_w, m_full_h});
}

void TrackingScale::shrink(const uint8_t* bgr, size_t stride, BgrImage* out) const {
    if (out->width != m_width || out->height != m_height) *out = BgrImage(m_width, m_height);
    if (m_factor == 1) {
        for (int y = 0; y < m_height; ++y) std::memcpy(out->row(y), bgr + y * stride, out->stride());
        return;
    }
    // 16-bit sums of the rows halve the work of 32-bit ones.
    if (m_factor == 2) return shrink_blocks<uint16_t, 2>(bgr, stride, m_full_w, m_full_h, 2, m_means, out);
    if (m_factor <= kMaxShortSumFactor)
        return shrink_blocks<uint16_t, 0>(bgr, stride, m_full_w, m_full_h, m_factor, m_means, out);
    shrink_blocks<uint32_t, 0>(bgr, stride, m_full_w, m_full_h, m_factor, m_means, out);
}

}  // namespace qx_redact
