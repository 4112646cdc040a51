// The frame table a file's packets give without decoding them: one entry per video packet, in
// presentation order, and whether that table numbers the frames exactly as a decode from the
// start of the stream does. Where it may not (a packet the decoder drops or never shows, frames
// that cannot be told apart by their time stamps), the verdict says why and the player numbers
// the frames by decoding instead.
#pragma once

#include "ffmpeg.h"
#include "frame_index.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// One demuxed packet of the video stream, as the container gives it.
struct packet_fact_st {
    int64_t pos = -1;
    int64_t pts = AV_NOPTS_VALUE;
    int flags = 0;      // AV_PKT_FLAG_*
    bool shown = true;  // false: frames the decoder only keeps for reference (alternate references)
};

// The table and its verdict. `frames` holds the entries only when `distrust` is empty.
struct packet_table_st {
    std::vector<qx_frmEntry_st> frames;  // in presentation order, frame 0 first
    std::string distrust;                // why the packets cannot number the frames; empty: they can
};

// Puts the shown packets in demux order into presentation order and judges them: every one needs a
// time stamp of its own, none may be one a decoder drops, and the stream must start at a key frame
// that no frame is shown before. Each entry's seek key is its last key frame's pts (in `timeBase`) in
// microseconds.
packet_table_st order_packets(const std::vector<packet_fact_st>& packets, AVRational timeBase);

// What the scan needs to know of the input the player opened.
struct packet_scan_source_st {
    std::string path;                        // a local file (network inputs are not scanned)
    const AVInputFormat* iformat = nullptr;  // as the player forced it, or null
    int streamIndex = -1;                    // the player's video stream
    AVCodecID codec = AV_CODEC_ID_NONE;
    AVRational timeBase{1, 1};
    bool seekByBytes = false;  // the player seeks this input by bytes (its time stamps are not kept)
    bool genpts = false;       // the player makes up missing pts (a scan would see other ones)
};

// Why packets of this codec, container or way of seeking cannot number frames (empty: they can).
std::string packet_view_distrust(const packet_scan_source_st& source, const AVInputFormat* format);

// Reads every packet of the source's video stream through a demuxer of its own, without decoding,
// and orders and judges them. Stops early, distrusted, when `abort` becomes non-zero. Any thread.
packet_table_st scan_packets(const packet_scan_source_st& source, const std::atomic<int>& abort);
