// What the writer keeps of INPUT beyond its pictures: the video stream's presentation times,
// orientation, colour tags and sample format, learnt from a libavformat pass over the file's
// packets (the pictures themselves come from the frame-exact decoder, which numbers frames in
// presentation order).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

namespace qx_redact {

struct SourceFacts {
    int video_stream = -1;  // the stream the decoder reads (FFmpeg's best video stream)
    AVRational time_base{1, 25};
    AVRational frame_rate{25, 1};      // the average rate, for the encoder's rate control
    std::vector<int64_t> frame_times;  // presentation time of frame n, in time_base, ascending
    // Microseconds by which every stream's times are moved back so that the output starts at
    // 0, as a transcode by the ffmpeg program does: the file's start when it lies after 0 (a
    // transport stream's 1.4 s), else 0, so times that start at 0 stay exactly as they are.
    int64_t start_offset = 0;
    // Quarter turns clockwise that bring the stored picture upright; -1 when the display matrix
    // does more than turn it (a mirror, an odd angle): the picture is then worked on as stored.
    int display_turns = 0;
    bool has_display_matrix = false;
    int32_t display_matrix[9] = {};
    AVPixelFormat pixel_format = AV_PIX_FMT_NONE;
    AVColorRange color_range = AVCOL_RANGE_UNSPECIFIED;
    AVColorPrimaries color_primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic color_trc = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace color_space = AVCOL_SPC_UNSPECIFIED;
    AVChromaLocation chroma_location = AVCHROMA_LOC_UNSPECIFIED;
};

// Reads the facts of `path` (every packet of its video stream is read, nothing decoded). False
// with a reason.
bool read_source_facts(const std::string& path, SourceFacts* facts, std::string* error);

// The display matrix's clockwise quarter turns (0 to 3), or -1 for anything but a plain turn.
int display_matrix_turns(const int32_t matrix[9]);

}  // namespace qx_redact
