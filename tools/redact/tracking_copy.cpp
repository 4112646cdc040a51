/*
 * Makes a small upright BGR picture of a frame in one of two ways. make first lets shrink_planes
 * average the planes and convert the small result, turning it last; pictures which that way
 * declines are converted and turned at full size by m_upright, then shrunk by m_scale. The
 * buffers, pictures and scaler stay in the object between calls, so frames of one size reuse them.
 */
#include "tracking_copy.h"

namespace qx_redact {

bool TrackingCopy::shrink_planes(const PlanesRef& in, BgrImage* out, std::string* error) {
    // A width divisible by 4 keeps both halvings of the chroma width exact: 1920 x 1080 gives w
    // 960, h 540 and cw 480, and the source's 540 chroma rows are all kept.
    if ((in.format != AV_PIX_FMT_YUV420P && in.format != AV_PIX_FMT_YUVJ420P) || m_scale.factor() != 2 ||
        in.width % 4 || in.height % 2)
        return false;
    const int w = in.width / 2, h = in.height / 2, cw = w / 2;
    m_small.resize(static_cast<size_t>(w) * h * 2);
    uint8_t* luma = m_small.data();
    uint8_t* cb = luma + static_cast<size_t>(w) * h;
    uint8_t* cr = cb + static_cast<size_t>(cw) * h;
    // Plain loops over whole rows, which the compiler vectorises.
    for (int y = 0; y < h; ++y) {
        const uint8_t* r0 = in.data[0] + static_cast<ptrdiff_t>(2 * y) * in.stride[0];
        const uint8_t* r1 = r0 + in.stride[0];
        uint8_t* l = luma + static_cast<size_t>(y) * w;
        // Adding 2 before the shift rounds to the nearest: 10, 10, 11 and 11 add up to 42, and 44
        // >> 2 is 11.
        for (int x = 0; x < w; ++x)
            l[x] = static_cast<uint8_t>((r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1] + 2) >> 2);
        const uint8_t* u = in.data[1] + static_cast<ptrdiff_t>(y) * in.stride[1];
        const uint8_t* v = in.data[2] + static_cast<ptrdiff_t>(y) * in.stride[2];
        uint8_t* su = cb + static_cast<size_t>(y) * cw;
        uint8_t* sv = cr + static_cast<size_t>(y) * cw;
        for (int x = 0; x < cw; ++x) {
            su[x] = static_cast<uint8_t>((u[2 * x] + u[2 * x + 1] + 1) >> 1);
            sv[x] = static_cast<uint8_t>((v[2 * x] + v[2 * x + 1] + 1) >> 1);
        }
    }
    if (!m_scaler || m_scaler_size[0] != w || m_scaler_size[1] != h) {
        m_scaler.reset(
            sws_getContext(w, h, AV_PIX_FMT_YUV422P, w, h, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!m_scaler) {
            *error = "no conversion of the tracking copy to 24-bit pictures";
            return false;
        }
        apply_plane_colour(m_scaler.get(), m_colour, true);
        m_scaler_size[0] = w;
        m_scaler_size[1] = h;
    }
    if (out->width != w || out->height != h) *out = BgrImage(w, h);
    const uint8_t* src[4] = {luma, cb, cr, nullptr};
    const int src_stride[4] = {w, cw, cw, 0};
    uint8_t* dst[4] = {out->pixels.data(), nullptr, nullptr, nullptr};
    const int dst_stride[4] = {static_cast<int>(out->stride()), 0, 0, 0};
    sws_scale(m_scaler.get(), src, src_stride, 0, h, dst, dst_stride);
    return true;
}

bool TrackingCopy::make(const PlanesRef& in, int turns, BgrImage* out, std::string* error) {
    BgrImage& stored = turns ? m_stored : *out;
    // shrink_planes returns false both for a picture it declines and for a real failure. Only the
    // failure sets a text, so an old one has to be cleared first.
    error->clear();
    if (!shrink_planes(in, &stored, error)) {
        if (!error->empty()) return false;
        // The whole picture, turned upright first, so the shrink needs no turn after it.
        if (!m_upright.make(in, turns, &m_picture, error)) return false;
        m_scale.shrink(m_picture.pixels.data(), m_picture.stride(), out);
        return true;
    }
    if (!turns || turn_picture(stored, turns, out)) return true;
    *error = "turning the tracking copy upright failed";
    return false;
}

}  // namespace qx_redact
