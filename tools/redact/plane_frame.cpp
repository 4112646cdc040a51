/*
 * Keeps one reusable frame for the encoder and fills it with decoded pictures, turned upright by
 * quarter turns where needed. open() comes first and fixes size and format; load() then copies
 * each picture in, and pad() extends it to the frame's even size. The buffer may be shared with
 * the encoder, so load() goes through writable() before it touches a sample.
 */
#include "plane_frame.h"

#include <algorithm>
#include <cstring>

namespace qx_redact {
namespace {

// The yuvj formats store samples exactly as their yuv twins do and differ only in the range they
// imply, so a plain copy between the two is right.
AVPixelFormat without_range_tag(AVPixelFormat f) {
    switch (f) {
        case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
        default: return f;
    }
}

// Plane `p` of `decoded` turned by `turns` into `out`'s plane of `width` x `height` samples: each
// sample of the turned plane is the one of the stored picture at the same place of the picture
// (through the luma grid), so subsampled planes turn exactly where the layout allows it.
template <class Sample>
void turn_plane(const QX_FramePlanes_st& decoded, int p, int turns, const Plane& out, int width, int height) {
    const bool chroma = p == 1 || p == 2;
    const int sx = chroma ? decoded.chromaShiftX : 0, sy = chroma ? decoded.chromaShiftY : 0;
    // Negating around the shift rounds up, so an odd side keeps its last chroma sample: width 5
    // with shift 1 gives 3, not 2.
    const int src_w = -((-decoded.width) >> sx), src_h = -((-decoded.height) >> sy);
    const int w = decoded.width, h = decoded.height;
    for (int y = 0; y < height; ++y) {
        auto* dst = reinterpret_cast<Sample*>(out.data + static_cast<ptrdiff_t>(y) * out.stride);
        const int ly = y << sy;
        for (int x = 0; x < width; ++x) {
            const int lx = x << sx;
            int fx, fy;  // the place in the stored picture's luma grid
            // Turns are clockwise quarters. For a stored 640 x 480 picture and one turn, output
            // (0, 0) reads stored (0, 479), the bottom left corner. With two turns, chroma column
            // 0 at shift 1 goes to luma column 639 and so to chroma column 319, the last one.
            switch (turns) {
                case 1: fx = ly, fy = h - 1 - lx; break;
                case 2: fx = w - 1 - lx, fy = h - 1 - ly; break;
                default: fx = w - 1 - ly, fy = lx; break;
            }
            const int cx = std::clamp(fx >> sx, 0, src_w - 1), cy = std::clamp(fy >> sy, 0, src_h - 1);
            const auto* row = reinterpret_cast<const Sample*>(decoded.data[p] +
                                                              static_cast<ptrdiff_t>(cy) * decoded.stride[p]);
            dst[x] = row[cx];
        }
    }
}

}  // namespace

bool same_samples(AVPixelFormat a, AVPixelFormat b) { return without_range_tag(a) == without_range_tag(b); }

bool PlaneFrame::open(int width, int height, AVPixelFormat format, std::string* error) {
    m_width = width;
    m_height = height;
    m_frame.reset(av_frame_alloc());
    if (!m_frame) {
        *error = "out of memory";
        return false;
    }
    // Format and size must be set before av_frame_get_buffer, which sizes the planes from them.
    // The frame gets even sides, while m_width and m_height keep the picture's own size for load()
    // and pad().
    m_frame->format = format;
    m_frame->width = even_size(width);
    m_frame->height = even_size(height);
    if (av_frame_get_buffer(m_frame.get(), 0) < 0) {
        *error = "out of memory";
        return false;
    }
    return true;
}

AVFrame* PlaneFrame::writable(std::string* error) {
    // The encoder may still hold the buffer of the frame before.
    if (av_frame_make_writable(m_frame.get()) < 0) {
        *error = "out of memory";
        return nullptr;
    }
    return m_frame.get();
}

bool PlaneFrame::load(const QX_FramePlanes_st& decoded, int turns, std::string* error) {
    if (!writable(error)) return false;
    // Taken only after writable(), which may move the frame to a new buffer and so change the
    // plane pointers.
    const PlanePicture to = planes();
    // An odd number of turns swaps the sides: a decoded 1920 x 1080 picture fits a frame opened as
    // 1080 x 1920.
    const int turned_w = turns & 1 ? decoded.height : decoded.width;
    const int turned_h = turns & 1 ? decoded.width : decoded.height;
    // The copies below trust these sizes and the layout; a picture that changed in mid-stream
    // would make them run past a plane or mix up samples.
    if (!same_samples(static_cast<AVPixelFormat>(decoded.pixelFormat), static_cast<AVPixelFormat>(m_frame->format)) ||
        to.count != decoded.planeCount || turned_w != m_width || turned_h != m_height) {
        *error = "the decoded picture changed its size or sample format";
        return false;
    }
    for (int p = 0; p < to.count; ++p) {
        const Plane& out = to.planes[p];
        const int w = PlanePicture::end(m_width, out.shift_x), h = PlanePicture::end(m_height, out.shift_y);
        if (turns == 0) {
            const size_t bytes = static_cast<size_t>(w) * out.sample_bytes;
            // Row by row, because the decoder's stride and the frame's may differ.
            for (int y = 0; y < h; ++y)
                std::memcpy(out.data + static_cast<ptrdiff_t>(y) * out.stride,
                            decoded.data[p] + static_cast<ptrdiff_t>(y) * decoded.stride[p], bytes);
        } else if (out.sample_bytes == 1) {
            turn_plane<uint8_t>(decoded, p, turns, out, w, h);
        } else {
            turn_plane<uint16_t>(decoded, p, turns, out, w, h);
        }
    }
    return true;
}

// Repeats the picture's last column and row into the added edge, so that no leftover samples get
// encoded there. It does not call writable() itself, so it has to follow load() before the frame
// is handed on.
void PlaneFrame::pad() {
    const PlanePicture all = frame_planes(m_frame.get(), m_frame->width, m_frame->height);
    for (int p = 0; p < all.count; ++p) {
        const Plane& plane = all.planes[p];
        const int shown_w = PlanePicture::end(m_width, plane.shift_x),
                  full_w = PlanePicture::end(all.width, plane.shift_x);
        const int shown_h = PlanePicture::end(m_height, plane.shift_y),
                  full_h = PlanePicture::end(all.height, plane.shift_y);
        const int bytes = plane.sample_bytes;
        if (full_w > shown_w)
            for (int y = 0; y < shown_h; ++y) {
                uint8_t* row = plane.data + static_cast<ptrdiff_t>(y) * plane.stride;
                for (int x = shown_w; x < full_w; ++x) std::memcpy(row + x * bytes, row + (shown_w - 1) * bytes, bytes);
            }
        // Rows come after columns and are copied at full width, which fills the corner too: for 5
        // x 3 in a 6 x 4 frame, luma column 5 repeats column 4, then row 3 repeats all six samples
        // of row 2.
        for (int y = shown_h; y < full_h; ++y)
            std::memcpy(plane.data + static_cast<ptrdiff_t>(y) * plane.stride,
                        plane.data + static_cast<ptrdiff_t>(shown_h - 1) * plane.stride,
                        static_cast<size_t>(full_w) * bytes);
    }
}

}  // namespace qx_redact
