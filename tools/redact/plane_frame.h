// The picture handed to the encoder, in the encoder's sample format and at its even size: loaded
// on the reader thread (the decoder's planes copied, turned to the orientation written when it
// differs from the stored one), worked on in place on the main thread, padded, and encoded from
// on the writer thread; one thread at a time, passed on through the frame pipeline's hand-offs.
#pragma once

#include <string>

#include <qx/plugin/plugin_api.h>

#include "encoder_frame.h"
#include "ffmpeg_api.h"
#include "plane_picture.h"

namespace qx_redact {

// Whether samples of `a` are those of `b` as they lie in memory (a yuvj format is its yuv twin
// with a range tag).
bool same_samples(AVPixelFormat a, AVPixelFormat b);

class PlaneFrame {
public:
    // A frame of `width` x `height` visible pixels in `format`, in a buffer of the even sizes.
    bool open(int width, int height, AVPixelFormat format, std::string* error);

    // Copies `decoded` (samples as same_samples() takes for the frame's format, of the visible
    // size once turned) turned by `turns` clockwise quarter turns.
    bool load(const QX_FramePlanes_st& decoded, int turns, std::string* error);
    // The frame, made writable, for a converter to fill whole (the padding too).
    AVFrame* writable(std::string* error);
    // Fills the padding column and row with copies of the last visible ones. Call after all
    // changes to the picture, so the padding shows what the picture shows.
    void pad();

    int width() const { return m_width; }
    int height() const { return m_height; }
    AVFrame* frame() { return m_frame.get(); }
    const AVFrame* frame() const { return m_frame.get(); }
    // The visible picture's planes.
    PlanePicture planes() { return frame_planes(m_frame.get(), m_width, m_height); }

private:
    int m_width = 0;
    int m_height = 0;
    FramePtr m_frame;
};

}  // namespace qx_redact
