// Mapping points, sizes and rectangles from the in picture to the out picture of a transcoder.
#include <qx/codec/transcoder.h>

#include "orientation.h"

#include <cstdlib>
#include <utility>

namespace {

// v x to / from, truncating toward zero; 0 for an empty source (an aspect crop to nothing).
int scale(int v, int to, int from) {
    return from == 0 ? 0 : static_cast<int>(static_cast<long long>(v) * to / from);
}

}  // namespace

qx_pointT_st<int> Transcoder_ct::RotateFlipPoint(qx_pointT_st<int> p, int code) {
    switch (code) {
    case 1: return {-p.y, p.x};
    case 2: return {-p.x, -p.y};
    case 3: return {p.y, -p.x};
    case 4: return {-p.x, p.y};
    case 5: return {p.y, p.x};
    case 6: return {p.x, -p.y};
    case 7: return {-p.y, -p.x};
    default: return p;
    }
}

void Transcoder_ct::ResizePoint(int& x, int& y, const qx_rectT_st<int>* from, const qx_rectT_st<int>* to) {
    x = scale(x, to->width, from->width);
    y = scale(y, to->height, from->height);
}

void Transcoder_ct::resizePoint(int& x, int& y) const { ResizePoint(x, y, &m_srcClip, &m_dstClip); }

qx_pointT_st<int> Transcoder_ct::TransPoint(qx_pointT_st<int> p, bool whole) const {
    const VideoInfo1_st& in = m_videoIn;
    const VideoInfo1_st& out = m_videoOut;
    if (whole && in.rotateFlip != 0) {  // upright in picture -> stored frame
        const bool exchanged = in.rotateFlip & 1;
        p = qx::codec::turn_point(p, qx::codec::invert_orientation(in.rotateFlip), exchanged ? in.height : in.width,
                                  exchanged ? in.width : in.height);
    }
    if (m_txFlags & TX_ROTATE)  // stored frame -> turned source
        p = qx::codec::turn_point(p, m_rotateFlip, in.width, in.height);
    // used part of the turned source -> its place in the output frame
    p.x = m_dstClip.x + scale(p.x - m_srcClip.x, m_dstClip.width, m_srcClip.width);
    p.y = m_dstClip.y + scale(p.y - m_srcClip.y, m_dstClip.height, m_srcClip.height);
    if (whole && out.rotateFlip != 0)  // output frame -> upright out picture
        p = qx::codec::turn_point(p, out.rotateFlip, out.width, out.height);
    return p;
}

qx_sizeT_st<int> Transcoder_ct::TransSize(qx_sizeT_st<int> size, bool whole) const {
    if (whole && (m_videoIn.rotateFlip & 1))
        std::swap(size.width, size.height);
    if ((m_txFlags & TX_ROTATE) && (m_rotateFlip & 1))
        std::swap(size.width, size.height);
    if (m_txFlags & TX_RESIZE) {
        size.width = scale(size.width, m_dstClip.width, m_srcClip.width);
        size.height = scale(size.height, m_dstClip.height, m_srcClip.height);
    }
    if (whole && (m_videoOut.rotateFlip & 1))
        std::swap(size.width, size.height);
    return size;
}

qx_rectT_st<int> Transcoder_ct::TransRect(const qx_rectT_st<int>* r, bool whole) const {
    // Both corners: a turn or mirror makes another corner the top-left one.
    const qx_pointT_st<int> a = TransPoint({r->x, r->y}, whole);
    const qx_pointT_st<int> b = TransPoint({r->x + r->width, r->y + r->height}, whole);
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, std::abs(b.x - a.x), std::abs(b.y - a.y)};
}
