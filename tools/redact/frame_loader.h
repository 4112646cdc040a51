// Frame n of INPUT as the encoder takes it, on the frame pipeline's reader thread: the decoder's
// planes copied and turned to the orientation written, or, for an input whose samples the
// encoder cannot take as they are (RGB, palettes, other chroma layouts, more than 10 bits), the
// decoder's 24-bit picture converted to the encoder's samples in bands. Used by one thread at a
// time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "band_converter.h"
#include "encoder_frame.h"
#include "plane_colour.h"
#include "plane_frame.h"
#include "video_reader.h"

namespace qx_redact {

class FrameLoader {
public:
    // For pictures written `written_turns` clockwise quarter turns from the stored ones, in
    // `format`; `in` has its display turns set.
    FrameLoader(VideoReader& in, int written_turns, AVPixelFormat format, const PlaneColour& colour);

    // The visible size of the pictures as written.
    int width() const { return m_width; }
    int height() const { return m_height; }
    AVPixelFormat format() const { return m_format; }
    // Clockwise quarter turns that show a written picture upright.
    int to_upright() const { return (m_in.display_turns() - m_written_turns + 4) % 4; }

    // Reads frame `n` into `out` (opened with this loader's size and format). False with a reason.
    bool load(int n, PlaneFrame* out, std::string* error);

private:
    bool load_picture(int n, PlaneFrame* out, std::string* error);

    VideoReader& m_in;
    int m_written_turns;
    AVPixelFormat m_format;
    PlaneColour m_colour;
    int m_width;
    int m_height;
    // For inputs the encoder cannot take as decoded:
    std::optional<EncoderFrame> m_picture;  // the 24-bit picture as written
    std::vector<uint8_t> m_turned;          // the upright picture turned to how it is written
    std::optional<BandConverter> m_converter;
};

}  // namespace qx_redact
