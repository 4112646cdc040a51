// The shown frame as decoded: deliveries keep it by reference beside the output picture, so a
// caller that takes the planes gets them without a conversion to BGR.
#include "ffplay.h"

#include <qx/support/trace.h>

void ffplay::keep_shown_planes(const frame_slot_st& slot) {
    av_frame_unref(m_shownPlanes.get());
    // A slot whose frame was let go once its picture was made has no planes to give.
    if (slot.frame->buf[0] && av_frame_ref(m_shownPlanes.get(), slot.frame.get()) < 0)
        av_frame_unref(m_shownPlanes.get());
}

int ffplay::picture_from_shown_planes(stream_state_st* is) {
    if (m_pictureCurrent) return 0;
    if (!m_picture || !m_shownPlanes->buf[0]) return -1;
    const int result = ff_convert_frame(&is->sws, m_shownPlanes.get(), m_picture.get());
    if (result < 0) {
        QXL_TraceA(nullptr, 0, "ffplay.GetFrameBuffer(%s): frame %d cannot be converted (%d)\r\n", is->filename.c_str(),
                   m_display.load(), result);
        return result;
    }
    m_pictureCurrent = true;
    return 0;
}
