// The streams of INPUT that the run does not change (audio, subtitles, other video, data), copied
// packet by packet into the output beside the encoded video, paced by the video so that the
// muxer interleaves them without holding much; audio the container cannot hold is encoded as AAC. Used by one thread at a time (the writer's).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio_reencoder.h"
#include "ffmpeg_api.h"

namespace qx_redact {

class StreamCopier {
public:
    // Opens `input` a second time and adds to `output` (not yet started) a stream for each of its
    // streams but `video_stream`, leaving out audio unless `keep_audio` and what the container
    // cannot hold (said in notes(), as is audio encoded as AAC for it). False with a reason.
    // Every time is moved back by `start_offset` microseconds (SourceFacts::start_offset).
    bool open(const std::string& input, int video_stream, bool keep_audio, int64_t start_offset,
              AVFormatContext* output, std::string* error);

    // Writes the packets that come no later than `seconds` into the stream (in decoding order).
    bool copy_until(double seconds, std::string* error);
    // Writes all the rest.
    bool copy_rest(std::string* error);

    int streams_copied() const { return m_copied; }
    const std::vector<std::string>& notes() const { return m_notes; }

private:
    bool write_pending(std::string* error);

    InputContext m_input;
    AVFormatContext* m_output = nullptr;  // owned by the writer
    std::vector<int> m_map;               // input stream -> output stream, -1 not copied
    std::vector<std::unique_ptr<AudioReencoder>> m_reencoders;  // per input stream, or null
    PacketPtr m_pending;                  // read but not yet due
    bool m_has_pending = false;
    bool m_ended = false;
    int64_t m_start_offset = 0;  // microseconds
    int m_copied = 0;
    std::vector<std::string> m_notes;
};

// "stream 2 (audio, pcm_s16le)": how a stream is named in notes.
std::string stream_name(const AVStream* st);

}  // namespace qx_redact
