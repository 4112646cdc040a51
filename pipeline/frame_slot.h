// One position of a frame queue: a decoded frame, what the pipeline knows about it, and the
// picture it was converted into.
#pragma once

#include "ffmpeg.h"

#include <cstdint>
#include <memory>

class ff_bitmap_ct;  // the 24-bit BGR picture bitmap (ff_bitmap.h)

struct ff_bitmap_release {
    void operator()(ff_bitmap_ct* picture) const noexcept;
};
using ff_bitmap_ptr = std::unique_ptr<ff_bitmap_ct, ff_bitmap_release>;

struct av_frame_release {
    void operator()(AVFrame* frame) const noexcept { av_frame_free(&frame); }
};
using av_frame_ptr = std::unique_ptr<AVFrame, av_frame_release>;

// Filled by the queue's writer between frame_queue_peek_writable() and push(), read by the
// reader after push(); the queue moves no slot while anyone may hold a pointer to it. A reader
// that converts a queued slot's frame later changes `picture` and `converted` under the queue's
// lock.
//
// A slot keeps the decoded frame by reference until its picture holds the frame (`converted`):
// a writer may convert when it queues the frame, or leave `converted` false and let whoever
// delivers the slot (or rolls back to it) convert then. next() drops the frame reference only
// of a converted slot, so a consumed slot that a roll back finds again can still be converted.
struct frame_slot_st {
    av_frame_ptr frame;          // allocated with the queue; the decoded frame, by reference
    AVSubtitle sub{};            // subtitle queue only
    int serial = 0;              // packet-queue serial of the packet that produced the frame
    double pts = 0.0;            // seconds; NaN without a time stamp
    double duration = 0.0;       // seconds
    int64_t pos = -1;            // file position of the first packet fed for this frame
    ff_bitmap_ptr picture;       // the frame as a 24-bit BGR picture, owned by the slot
    int allocated = 0;           // picture has been created
    int width = 0;
    int height = 0;
    int format = -1;
    AVRational sar{0, 1};
    int fno = -1;                // the frame's number in presentation order
    bool converted = false;      // picture holds this slot's frame

    // Moves the references of a decoded frame into the slot (the writer, before push); `decoded`
    // is left blank. A frame the slot still held is dropped; the picture is now out of date.
    void take_frame(AVFrame* decoded) {
        av_frame_unref(frame.get());
        av_frame_move_ref(frame.get(), decoded);
        converted = false;
    }
};
