#include "upright_picture.h"

#include <algorithm>

#include <qx/image/bitmap.h>
#include <qx/image/rotate_flip.h>

namespace qx_redact {

bool UprightPicture::make(const PlanesRef& in, int turns, int width, int height, BgrImage* out, std::string* error) {
    const int stored_w = turns & 1 ? height : width, stored_h = turns & 1 ? width : height;
    const int key[5] = {in.width, in.height, in.format, stored_w, stored_h};
    if (!m_scaler || !std::equal(key, key + 5, m_key)) {
        m_scaler.reset(sws_getContext(in.width, in.height, in.format, stored_w, stored_h, AV_PIX_FMT_BGR24,
                                      SWS_AREA | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
        if (!m_scaler) {
            *error = std::string("no conversion from ") + av_get_pix_fmt_name(in.format) + " to 24-bit pictures";
            return false;
        }
        apply_plane_colour(m_scaler.get(), m_colour, true);
        std::copy(key, key + 5, m_key);
    }
    BgrImage& stored = turns ? m_stored : *out;
    if (stored.width != stored_w || stored.height != stored_h) stored = BgrImage(stored_w, stored_h);
    uint8_t* dst[4] = {stored.pixels.data(), nullptr, nullptr, nullptr};
    const int dst_stride[4] = {static_cast<int>(stored.stride()), 0, 0, 0};
    sws_scale(m_scaler.get(), in.data, in.stride, 0, in.height, dst, dst_stride);
    if (!turns) return true;
    if (out->width != width || out->height != height) *out = BgrImage(width, height);
    qx_bitmap_st src{}, turned{};
    QX_BMP_SetInfo(&src, stored_w, stored_h, 24, static_cast<int>(stored.stride()), stored.pixels.data());
    QX_BMP_SetInfo(&turned, width, height, 24, static_cast<int>(out->stride()), out->pixels.data());
    if (QX_BMP_RotateFlip(&src, turns, &turned) < 0) {
        *error = "turning the picture upright failed";
        return false;
    }
    return true;
}

}  // namespace qx_redact
