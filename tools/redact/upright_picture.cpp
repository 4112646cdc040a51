/*
 * Converts decoded planes to 24-bit BGR at their own size, then turns the result when quarter
 * turns are asked for. UprightPicture keeps its scaler and the unturned picture for the next call
 * and renews them when the size changes, the scaler also when the format does. turn_picture keeps
 * no state.
 */
#include "upright_picture.h"

#include <algorithm>

#include <qx/image/bitmap.h>
#include <qx/image/rotate_flip.h>

namespace qx_redact {

bool UprightPicture::make(const PlanesRef& in, int turns, BgrImage* out, std::string* error) {
    const int key[3] = {in.width, in.height, in.format};
    if (!m_scaler || !std::equal(key, key + 3, m_key)) {
        // The decoder's own conversion: same size, so only the chroma is interpolated.
        m_scaler.reset(sws_getContext(in.width, in.height, in.format, in.width, in.height, AV_PIX_FMT_BGR24,
                                      SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!m_scaler) {
            *error = std::string("no conversion from ") + av_get_pix_fmt_name(in.format) + " to 24-bit pictures";
            return false;
        }
        apply_plane_colour(m_scaler.get(), m_colour, true);
        // Recorded only once a scaler exists; after a failure m_scaler is null, so the next call
        // tries again.
        std::copy(key, key + 3, m_key);
    }
    BgrImage& stored = turns ? m_stored : *out;
    if (stored.width != in.width || stored.height != in.height) stored = BgrImage(in.width, in.height);
    uint8_t* dst[4] = {stored.pixels.data(), nullptr, nullptr, nullptr};
    const int dst_stride[4] = {static_cast<int>(stored.stride()), 0, 0, 0};
    sws_scale(m_scaler.get(), in.data, in.stride, 0, in.height, dst, dst_stride);
    if (!turns) return true;
    if (turn_picture(stored, turns, out)) return true;
    *error = "turning the picture upright failed";
    return false;
}

bool turn_picture(const BgrImage& in, int turns, BgrImage* out) {
    // An odd number of turns swaps the sides: 1920 x 1080 becomes 1080 x 1920. `in` and `*out`
    // must be different pictures, since `*out` may be replaced before `in` is read.
    const int width = turns & 1 ? in.height : in.width, height = turns & 1 ? in.width : in.height;
    if (out->width != width || out->height != height) *out = BgrImage(width, height);
    qx_bitmap_st src{}, turned{};
    QX_BMP_SetInfo(&src, in.width, in.height, 24, static_cast<int>(in.stride()),
                   const_cast<uint8_t*>(in.pixels.data()));
    QX_BMP_SetInfo(&turned, width, height, 24, static_cast<int>(out->stride()), out->pixels.data());
    return QX_BMP_RotateFlip(&src, turns, &turned) >= 0;
}

}  // namespace qx_redact
