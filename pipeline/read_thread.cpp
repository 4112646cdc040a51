// The read thread: demultiplexes packets into the video queue and carries out seek requests.
#include "ffplay.h"
#include "log_line.h"

#include <qx/support/trace.h>

namespace {

// The read thread stays about this far ahead of the decoder.
constexpr int kMaxQueueBytes = 15 * 1024 * 1024;
constexpr int kMinQueuedPackets = 25;
constexpr unsigned kReadWaitMs = 10;

bool has_enough_packets(AVStream* st, int streamId, packet_queue_ct& q) {
    return streamId < 0 || q.aborted() || (st->disposition & AV_DISPOSITION_ATTACHED_PIC) ||
           (q.nb_packets() > kMinQueuedPackets &&
            (!q.duration() || av_q2d(st->time_base) * static_cast<double>(q.duration()) > 1.0));
}

}  // namespace

bool ffplay::stream_seek(stream_state_st* is, int64_t pos, bool byBytes, bool rewind, bool replace, bool forFrame) {
    // A seek to where the stream begins is a rewind: its first frame is frame 0, which is the only
    // way to number frames that carry no time stamps (a raw H.264 stream).
    const int64_t start = byBytes || is->ic->start_time == AV_NOPTS_VALUE ? 0 : is->ic->start_time;
    rewind = rewind || pos <= start;
    const seek_st seek{byBytes ? AVSEEK_FLAG_BYTE : 0, pos, rewind, forFrame};
    // The newest request for a frame is the one to serve; the index's own seeks wait for a pending
    // one unless they must replace it.
    sync_lock_guard hold(is->seek.mutex());
    if (!is->seek.post(seek, replace || forFrame)) return false;
    is->continueReadThread.Notify();
    return true;
}

void ffplay::cancel_frame_seek(stream_state_st* is) { is->seek.cancel_frame_seek(); }

bool ffplay::seek_pending(stream_state_st* is) { return is->seek.pending(); }

int ffplay::read_thread(stream_state_st* is) {
    AVFormatContext* ic = is->ic;
    AVPacket* pkt = av_packet_alloc();
    if (!pkt) {
        is->readError = 1;
        return AVERROR(ENOMEM);
    }
    // A seek is posted and signalled under the seek lock, and the nap checks for one under it: a
    // seek posted just before the nap cannot go unnoticed for the nap's length.
    auto nap = [&] {
        sync_lock_guard hold(is->seek.mutex());
        if (!is->seek.pending()) is->continueReadThread.WaitTimeout(&is->seek.mutex(), kReadWaitMs);
    };
    // A cover picture (an attached picture as the video stream) is the file's one frame: the
    // demuxer holds it as the stream's attachment, queued at the start and after every seek.
    const bool coverPicture = is->videoSt->disposition & AV_DISPOSITION_ATTACHED_PIC;
    bool queueAttachment = coverPicture;
    while (!is->abortRequest.load()) {
        if (queueAttachment) {
            queueAttachment = false;
            if (av_packet_ref(pkt, &is->videoSt->attached_pic) < 0 || is->videoq.put(pkt) < 0) {
                is->readError = 1;
                break;
            }
            is->videoq.put_nullpacket(is->videoStream);
            is->eof = 1;
        }
        const int paused = is->paused.load();
        if (paused != is->lastPaused) {
            is->lastPaused = paused;
            if (paused)
                av_read_pause(ic);
            else
                av_read_play(ic);
        }

        if (seek_st seek; is->seek.take(&seek)) {
            // The window ends at the target: a key frame after it could only land late. A rewind
            // of a stream format without an index (time stamps searched for may stop at a later
            // key frame) goes back to the first byte, else to the stream's start time.
            int r = -1;
            if (seek.rewind && (ic->iformat->flags & AVFMT_TS_DISCONT) && !(ic->iformat->flags & AVFMT_NO_BYTE_SEEK))
                r = avformat_seek_file(ic, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE);
            if (r < 0 && seek.rewind) {
                const int64_t start = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
                r = avformat_seek_file(ic, -1, INT64_MIN, start, start, 0);
            }
            // A stream without time stamps (raw H.264) is sought only by bytes.
            if (r < 0 && seek.rewind && !(ic->iformat->flags & AVFMT_NO_BYTE_SEEK))
                r = avformat_seek_file(ic, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE);
            if (!seek.rewind) r = avformat_seek_file(ic, -1, INT64_MIN, seek.pos, seek.pos, seek.flags);
            if (r < 0) {
                log_line(AV_LOG_ERROR, "%s: error while seeking", ic->url);
            } else {
                is->videoq.flush();
                is->videoq.put_flush();
                if (seek.rewind) is->rewindSerial = is->videoq.serial();
                queueAttachment = coverPicture;
            }
            is->seek.done();
            is->eof = 0;
            m_requestCond.Notify();
        }

        if (!is->infiniteBuffer &&
            (is->videoq.size() > kMaxQueueBytes || has_enough_packets(is->videoSt, is->videoStream, is->videoq))) {
            nap();
            continue;
        }
        const int r = av_read_frame(ic, pkt);
        if (r < 0) {
            if ((r == AVERROR_EOF || avio_feof(ic->pb)) && !is->eof.load()) {
                is->videoq.put_nullpacket(is->videoStream);
                is->eof = 1;
            }
            // The file protocol reports its end as an I/O error too; any other error is real. The
            // thread goes on serving seeks either way: the player decides what a failure means.
            if (ic->pb && ic->pb->error && ic->pb->error != AVERROR_EOF) {
                is->readError = 1;
                if (!is->eof.load()) {
                    is->videoq.put_nullpacket(is->videoStream);
                    is->eof = 1;
                }
            }
            nap();
            continue;
        }
        is->eof = 0;
        if (pkt->stream_index == is->videoStream && !(is->videoSt->disposition & AV_DISPOSITION_ATTACHED_PIC))
            is->videoq.put(pkt);
        else
            av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    return 0;
}
