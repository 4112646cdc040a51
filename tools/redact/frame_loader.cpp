/*
 * Fills the encoder's frame with picture n by one of two ways. Planes whose samples fit the
 * written format are loaded directly; otherwise the upright BGR picture is turned back to its
 * stored orientation, padded and converted. The buffers and the converter of the second way are
 * made when first needed and kept for later frames.
 */
#include "frame_loader.h"

#include <qx/image/bitmap.h>
#include <qx/image/rotate_flip.h>

namespace qx_redact {
namespace {

// Bands of each picture converted at once, so that the conversion keeps pace with x264.
constexpr int kConversionBands = 4;

}  // namespace

FrameLoader::FrameLoader(VideoReader& in, int written_turns, AVPixelFormat format, const PlaneColour& colour)
    : m_in(in), m_written_turns(written_turns), m_format(format), m_colour(colour) {
    // An odd number of quarter turns swaps width and height.
    const bool swapped = to_upright() & 1;
    m_width = swapped ? in.height() : in.width();
    m_height = swapped ? in.width() : in.height();
}

bool FrameLoader::load(int n, PlaneFrame* out, std::string* error) {
    const QX_FramePlanes_st* planes = m_in.read_planes(n, error);
    if (!planes) return false;
    // Decided anew for each frame, from the format that frame was decoded to.
    if (!same_samples(static_cast<AVPixelFormat>(planes->pixelFormat), m_format)) return load_picture(n, out, error);
    return out->load(*planes, m_written_turns, error);
}

bool FrameLoader::load_picture(int n, PlaneFrame* out, std::string* error) {
    const uint8_t* upright = m_in.read(n, error);
    if (!upright) return false;
    size_t stride = m_in.stride();
    // The turns that undo to_upright(): 1 gives 3, 2 gives 2, and 0 gives 0, which skips the step.
    if (const int turns = (4 - to_upright()) % 4) {
        m_turned.resize(static_cast<size_t>(m_width) * m_height * 3);
        qx_bitmap_st src{}, dst{};
        QX_BMP_SetInfo(&src, m_in.width(), m_in.height(), 24, static_cast<int>(stride), const_cast<uint8_t*>(upright));
        QX_BMP_SetInfo(&dst, m_width, m_height, 24, m_width * 3, m_turned.data());
        if (QX_BMP_RotateFlip(&src, turns, &dst) < 0) {
            *error = "turning the picture to its stored orientation failed";
            return false;
        }
        upright = m_turned.data();
        stride = static_cast<size_t>(m_width) * 3;
    }
    if (!m_picture) m_picture.emplace(m_width, m_height);
    m_picture->load(upright, stride);
    // Must come before the conversion, which is opened for the even sizes and so reads the padding
    // as well.
    m_picture->pad();
    if (!m_converter) {
        m_converter.emplace();
        if (!m_converter->open(even_size(m_width), even_size(m_height), m_format, m_colour, kConversionBands, error)) {
            // Without the reset the next call would find a converter that never opened and use it.
            m_converter.reset();
            return false;
        }
    }
    AVFrame* frame = out->writable(error);
    if (!frame) return false;
    m_converter->convert(m_picture->data(), m_picture->stride(), frame);
    return true;
}

}  // namespace qx_redact
