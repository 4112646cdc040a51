// OUTPUT written in-process: the worked-on pictures encoded by libx264 at their input frames'
// presentation times, in the input's stored orientation where the container keeps its display
// matrix (else upright), with every other stream of INPUT copied packet by packet. open() and
// finish() on the main thread, add() on the frame pipeline's writer thread, never at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plane_colour.h"
#include "ffmpeg_api.h"
#include "source_facts.h"
#include "stream_copier.h"
#include "video_encoder.h"

namespace qx_redact {

struct WriteSettings {
    std::string input;  // INPUT, whose other streams are copied
    int width = 0;      // the (even) size of the pictures upright as displayed
    int height = 0;
    int crf = 18;
    std::string preset = "medium";
    bool keep_audio = true;
    PlaneColour colour;  // the tool's conversion between pictures and the input's samples
};

// Whether the container that `path`'s extension names can hold H.264 video: empty, or why not.
std::string container_refusal(const std::string& path);

class VideoWriter {
public:
    VideoWriter() = default;
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Starts writing `path` (absolute; its extension picks the container). False with a reason.
    bool open(const std::string& path, const WriteSettings& settings, const SourceFacts& source, std::string* error);

    // Clockwise quarter turns from the stored picture to the one written (0, or the turns that
    // show it upright when the container has no place for the display matrix), and the encoder's
    // sample format: what the pictures handed to add() must be.
    int written_turns() const { return m_written_turns; }
    AVPixelFormat pixel_format() const { return m_encoder.pixel_format(); }

    // Encodes frame `n` (a picture of the written size and sample format, even sizes) at its
    // input frame's time.
    bool add(int n, AVFrame* picture, std::string* error);

    // Drains the encoder, copies the rest of the other streams and completes the file.
    bool finish(std::string* error);

    // What the output could not keep of the input, one line each.
    const std::vector<std::string>& notes() const { return m_notes; }
    int streams_copied() const { return m_copier.streams_copied(); }

private:
    int64_t frame_time(int n) const;
    bool write_video_packet(AVPacket* packet, std::string* error);

    SourceFacts m_source;
    OutputContext m_output;
    VideoEncoder m_encoder;
    StreamCopier m_copier;
    AVStream* m_video = nullptr;  // owned by m_output
    int m_written_turns = 0;
    int64_t m_last_pts = INT64_MIN;
    int m_frames = 0;
    bool m_started = false;
    std::vector<std::string> m_notes;
};

}  // namespace qx_redact
