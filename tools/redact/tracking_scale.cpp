#include "tracking_scale.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qx_redact {
namespace {

constexpr int kMaxTrackingWidth = 1280;
constexpr int kMaxTrackingHeight = 720;

int ceil_div(int a, int b) { return (a + b - 1) / b; }

}  // namespace

TrackingScale::TrackingScale(int width, int height)
    : m_full_w(width),
      m_full_h(height),
      m_factor(std::max({1, ceil_div(width, kMaxTrackingWidth), ceil_div(height, kMaxTrackingHeight)})),
      m_width(ceil_div(width, m_factor)),
      m_height(ceil_div(height, m_factor)) {}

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
    // Rows are summed first (a plain loop the compiler vectorises), then each run of `factor`
    // pixels of the sums becomes one pixel.
    const size_t row_bytes = static_cast<size_t>(m_full_w) * 3;
    std::vector<uint32_t> sums(row_bytes);
    for (int ty = 0; ty < m_height; ++ty) {
        const int y0 = ty * m_factor, y1 = std::min(y0 + m_factor, m_full_h);
        std::fill(sums.begin(), sums.end(), 0u);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* src = bgr + y * stride;
            for (size_t i = 0; i < row_bytes; ++i) sums[i] += src[i];
        }
        uint8_t* dst = out->row(ty);
        for (int tx = 0; tx < m_width; ++tx) {
            const int x0 = tx * m_factor, x1 = std::min(x0 + m_factor, m_full_w);
            const float scale = 1.0f / static_cast<float>((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 3; ++c) {
                uint32_t sum = 0;
                for (int x = x0; x < x1; ++x) sum += sums[static_cast<size_t>(3 * x + c)];
                dst[3 * tx + c] = static_cast<uint8_t>(static_cast<float>(sum) * scale + 0.5f);
            }
        }
    }
}

}  // namespace qx_redact
