// The state of one open input: demuxer, video decoder, packet and picture queues, the read and
// video threads, and the pending seek request.
#pragma once

#include "ffmpeg.h"
#include "frame_queue.h"
#include "input_file.h"
#include "packet_queue.h"
#include "packet_scanner.h"
#include "seek_request.h"
#include "sync/sync_condition.h"
#include "sync/sync_mutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Thread;
class ffplay;

// The video decoder and what it carries between packets. Used by the video thread only, except
// `thread`/`running`, which the closing thread reads.
struct decoder_st {
    AVCodecContext* avctx = nullptr;  // owned
    AVPacket* pkt = nullptr;          // the packet being fed, owned
    bool packetPending = false;       // pkt was refused by the decoder and is sent again
    bool draining = false;            // the end-of-stream packet was sent: no more packets come
    int drainFailures = 0;            // frames that failed in a row while draining
    int pktSerial = -1;               // serial of the last packet taken
    std::atomic<int> finished{0};     // serial at which the decoder gave its last frame, else 0
    SDL_Thread* thread = nullptr;
    std::atomic<bool> running{false};  // the video thread has not ended yet
};

// Created by stream open on the caller's thread; the read and video threads use it until stream
// close has joined them. Atomics are read across threads; `seek` has its own lock; sws is used
// under the player's delivery lock.
struct stream_state_st {
    ffplay* owner = nullptr;
    std::string filename;
    const AVInputFormat* iformat = nullptr;
    std::unique_ptr<input_file_ct> input;  // a local file's descriptor, read through ic->pb
    AVFormatContext* ic = nullptr;  // owned; closed before `input`
    bool realtime = false;
    bool seekByBytes = false;
    bool infiniteBuffer = false;  // the read thread reads on without a queue limit

    std::atomic<int> abortRequest{0};
    std::atomic<int> paused{0};
    int lastPaused = 0;  // read thread only
    std::atomic<int> eof{0};
    std::atomic<int> readError{0};  // the read thread stopped on an I/O error
    std::atomic<int> rewindSerial{1};  // packet serial whose first frame is frame 0

    seek_request_ct seek;

    int videoStream = -1;
    AVStream* videoSt = nullptr;
    packet_queue_ct videoq;
    frame_queue_ct pictq;
    decoder_st viddec;
    SwsContext* sws = nullptr;  // owned; under the player's delivery lock
    std::unique_ptr<packet_scanner_ct> packetScan;  // the frame table from packets; video thread

    win_condition_ct continueReadThread;  // wakes the read thread
    SDL_Thread* readTid = nullptr;
};
