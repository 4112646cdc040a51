// The video thread: decodes, numbers the frames in presentation order, builds and checks the frame
// index, queues the frames and delivers the requested one.
#include "ffplay.h"
#include "frame_numbering.h"

#include <qx/support/trace.h>

#include <algorithm>

namespace {

// Probing ends after this many frames or this many key frames.
constexpr int kProbeFrames = 250;
constexpr int kProbeKeyFrames = 16;
// A seek that keeps landing after its target steps back this often before it starts from frame 0.
constexpr int kMaxLateSeekRetries = 8;
constexpr unsigned kPausePollMs = 10;
// A decoder that keeps failing while it drains holds nothing more worth waiting for.
constexpr int kMaxDrainFailures = 64;

bool entry_matches(const qx_frmEntry_st& e, bool key, int64_t pos, int64_t pts) {
    if (e.key != (key ? 1 : 0)) return false;
    if (e.pos != -1 && pos != -1 && e.pos != pos) return false;
    return e.pts == AV_NOPTS_VALUE || pts == AV_NOPTS_VALUE || e.pts == pts;
}

}  // namespace

int ffplay::decoder_decode_frame(stream_state_st* is, AVFrame* frame) {
    decoder_st& d = is->viddec;
    packet_queue_ct& q = is->videoq;
    for (;;) {
        if (q.aborted()) return -1;
        if (d.pktSerial == q.serial()) {
            // Take every frame the decoder has before feeding it: FFmpeg refuses packets meanwhile.
            const int r = avcodec_receive_frame(d.avctx, frame);
            if (r == 0) {
                if (decoder_reorder_pts == -1)
                    frame->pts = frame->best_effort_timestamp;
                else if (decoder_reorder_pts == 0)
                    frame->pts = frame->pkt_dts;
                return 1;
            }
            // A frame that failed while draining (the partial last packet of a cut file) leaves
            // the frames after it in the decoder: they are taken too, as no packet comes to push
            // them out.
            const bool drained = r == AVERROR_EOF ||
                                 (d.draining && (r == AVERROR(EAGAIN) || ++d.drainFailures > kMaxDrainFailures));
            if (drained) {
                d.finished = d.pktSerial;
                d.draining = false;
                avcodec_flush_buffers(d.avctx);
                return 0;
            }
            if (d.draining) continue;
        }
        if (!d.packetPending || d.pktSerial != q.serial()) {
            d.packetPending = false;
            av_packet_unref(d.pkt);
            for (;;) {
                if (q.nb_packets() == 0) is->continueReadThread.Notify();
                int serial = 0;
                bool flush = false;
                if (q.get(d.pkt, &serial, &flush) < 0) return -1;
                if (flush) {
                    avcodec_flush_buffers(d.avctx);
                    d.draining = false;
                    d.finished = 0;
                    d.pktSerial = serial;
                    m_firstPacketPos = -1;
                    continue;
                }
                if (serial != q.serial()) {
                    av_packet_unref(d.pkt);
                    continue;
                }
                d.pktSerial = serial;
                if (m_firstPacketPos.load() == -1) m_firstPacketPos = d.pkt->pos;
                d.packetPending = true;
                break;
            }
        }
        const bool nullPacket = !d.pkt->data && d.pkt->size == 0;
        const int r = avcodec_send_packet(d.avctx, nullPacket ? nullptr : d.pkt);
        if (r == AVERROR(EAGAIN)) continue;  // kept pending: sent again once frames were taken
        if (nullPacket) {
            d.draining = true;
            d.drainFailures = 0;
        }
        // Sent, already at its end, or refused as damaged: this packet is done with.
        d.packetPending = false;
        av_packet_unref(d.pkt);
    }
}

int ffplay::frame_number(stream_state_st* is, const AVFrame* frame) {
    const AVStream* st = is->videoSt;
    int64_t t = frame->pts;
    // Counted from the stream's start, which lies below 0 when the time stamps wrapped.
    if (st->start_time != AV_NOPTS_VALUE) t -= st->start_time;
    const int64_t us = av_rescale_q(t, st->time_base, AVRational{1, 1000000});
    const int estimate = static_cast<int>(av_rescale(us, m_frameRate.num, int64_t(m_frameRate.den) * 1000000));
    qx_frmVtr_ct* index = m_indexInUse.load();
    // The estimate counts from the stream's start; the index holds each frame's own pts. Past the
    // frames the index holds, a time stamp does not tell how many frames lie in between.
    if (!index || index->last() < 0) return estimate;
    const int known = index->refine(estimate, frame->pts, 0);
    return known <= index->last() ? known : -1;
}

void ffplay::toggle_pause(stream_state_st* is, bool pause) {
    if (pause) {
        is->paused = 1;
        m_state = QX_PLAY_PAUSED;
        return;
    }
    // Cleared under the lock the video thread checks and waits under: it either sees the flag
    // clear or is already waiting when the signal comes.
    sync_lock_guard hold(m_requestLock);
    if (is->paused.exchange(0)) m_requestCond.Notify();
}

int ffplay::queue_picture(stream_state_st* is, AVFrame* frame, int64_t pos, int serial) {
    frame_queue_ct& q = is->pictq;
    // Pictures nobody asked for never hold the decoder up; half the ring keeps consumed pictures
    // that a step backwards can roll back to.
    if (q.nb_remaining() >= std::max(1, q.capacity() / 2)) q.next();
    frame_slot_st* slot = q.frame_queue_peek_writable();
    if (!slot) return -1;
    slot->sar = frame->sample_aspect_ratio;
    slot->width = frame->width;
    slot->height = frame->height;
    slot->format = frame->format;
    if (!slot->picture) {
        // An empty picture marks the slot as one whose frame is kept until it is converted.
        sync_lock_guard hold(q.mutex());
        slot->picture.reset(new ff_bitmap_ct);
        slot->allocated = 1;
    }
    slot->pos = pos;
    slot->pts = frame->pts == AV_NOPTS_VALUE ? NAN : static_cast<double>(frame->pts) * av_q2d(is->videoSt->time_base);
    slot->duration = m_frameRate.num > 0 ? av_q2d(AVRational{m_frameRate.den, m_frameRate.num}) : 0.0;
    slot->serial = serial;
    slot->fno = m_decoded.load();
    slot->converted = false;
    av_frame_unref(slot->frame.get());
    av_frame_move_ref(slot->frame.get(), frame);
    const int fno = slot->fno;
    const int requested = m_requested.load();
    const bool leftToCaller = fno == requested && leave_to_caller(is, *slot);
    int result = 0;
    // Delivered before the slot is pushed, so no roll back can take it meanwhile.
    if (fno == requested && !leftToCaller) result = deliver_awaited(is, *slot);
    q.push();
    if (leftToCaller) hand_to_caller(fno);
    return result < 0 ? result : 0;
}

bool ffplay::is_first_frame(const AVFrame* frame) {
    // A rewind that stopped short of the start shows in the time stamp frame 0 has in the index.
    qx_frmVtr_ct* index = m_indexInUse.load();
    qx_frmEntry_st e;
    if (!index || !index->entry(0, &e) || e.key == -1) return true;
    return e.pts == AV_NOPTS_VALUE || frame->pts == AV_NOPTS_VALUE || e.pts == frame->pts;
}

int ffplay::video_thread(stream_state_st* is) {
    av_frame_ptr frame(av_frame_alloc());
    if (!frame) return AVERROR(ENOMEM);
    const int count = m_frameCount.load();
    if (count == 1) {
        m_keyInterval = 1;
        m_indexInUse = nullptr;
        m_state = QX_PLAY_RUNNING;
    } else {
        m_keyInterval = -1;
        m_state = QX_PLAY_PROBING;
    }
    m_decoded = -1;
    m_requested = 0;

    const AVStream* st = is->videoSt;
    // The queue takes as many pictures of this size as its budget allows, settled before the first
    // frame: growing it later rearranges the ring while a caller may be walking it for a frame.
    const AVCodecContext* avctx = is->viddec.avctx;
    const bool decoderSize = avctx && avctx->width > 0 && avctx->height > 0;
    is->pictq.raise_capacity_for_pictures(decoderSize ? avctx->width : st->codecpar->width,
                                          decoderSize ? avctx->height : st->codecpar->height);
    const int probeLimit = count > 0 ? std::min(count, kProbeFrames) : kProbeFrames;
    int lastKey = -1, keyFrames = 0, retries = 0;
    int resumesUnnumbered = 0;  // the index resumed after ends without a numbered landing since
    bool indexTried = false;
    frame_numbering_ct numbering;
    int g = -1;
    int discardSerial = -1;  // frames of this serial came after the index was found wrong
    // Frames before the first key frame of a run are reached from the start of the stream.
    int64_t seekKey = st->start_time != AV_NOPTS_VALUE ? av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q) : 0;

    while (!is->abortRequest.load()) {
        adopt_packet_table(is);
        if (is->paused.load()) {
            // Checked and waited for under the lock of every thread that unpauses or stops this one,
            // so its wake-up cannot come between the check and the wait and be lost.
            sync_lock_guard hold(m_requestLock);
            if (is->paused.load() && !is->abortRequest.load()) m_requestCond.WaitTimeout(&m_requestLock, kPausePollMs);
            continue;
        }
        const int r = decoder_decode_frame(is, frame.get());
        if (r < 0) break;
        if (r == 0) {
            // Frames given up (landing after the target for a seek still to come) say nothing of
            // where the stream ends: the count stays open.
            if (!numbering.end_of_stream(is->viddec.pktSerial)) {
                if (index_after_unnumbered_end(is, resumesUnnumbered)) ++resumesUnnumbered;
                continue;
            }
            if (!finish_indexing(is)) {
                refute_loaded_index(is, "the stream ends", m_decoded.load());
                discardSerial = is->viddec.pktSerial;
            }
            continue;
        }
        const int64_t firstPos = m_firstPacketPos.exchange(-1);
        const int64_t pos = frame->pkt_pos != -1 ? frame->pkt_pos : firstPos;
        m_lastFramePts = frame->pts;
        const int serial = is->viddec.pktSerial;
        if (serial == discardSerial) {
            av_frame_unref(frame.get());
            continue;
        }
        const bool key = qx::ff::frame_is_key(frame.get());
        // A key frame without a time stamp (AVI with B-frames) cannot be sought by time: frames up
        // to the next key frame are reached from the key frame before it.
        if (key && is->seekByBytes) seekKey = pos;
        else if (key && frame->pts != AV_NOPTS_VALUE) seekKey = av_rescale_q(frame->pts, st->time_base, AV_TIME_BASE_Q);

        if (numbering.landing(serial)) {
            if (serial == is->rewindSerial.load() && is_first_frame(frame.get())) {
                g = 0;  // the first frame from the start of the stream is frame 0 by definition
                retries = 0;
            } else if (frame->pts == AV_NOPTS_VALUE) {
                av_frame_unref(frame.get());  // numbered from the next frame that has a time stamp
                continue;
            } else {
                g = frame_number(is, frame.get());
                const int target = m_seekTarget.load();
                if (g < 0 || g > target) {
                    // Landed after the target or past the index (a seek made for an older request
                    // or index): step further back, and in the end from frame 0. A landing for an
                    // older target is only dropped: a newer request has its own seek.
                    const int back = retries + 1 > kMaxLateSeekRetries ? 0 : std::max(0, target - retries - 1);
                    if (seek_back_for(is, target, serial, back)) {
                        ++retries;
                        m_decoded = g;
                    }
                    av_frame_unref(frame.get());
                    continue;
                }
                retries = 0;
            }
            numbering.land(g);
            resumesUnnumbered = 0;
        } else {
            g = numbering.next();
        }

        if (qx_frmVtr_ct* index = m_indexInUse.load()) {
            qx_frmEntry_st e;
            const bool known = index->entry(g, &e) && e.key != -1;
            const bool fromFile = known && g <= m_indexLoadedLast.load();
            if (fromFile && !entry_matches(e, key, pos, frame->pts)) {
                refute_loaded_index(is, "the media differs", g);
                discardSerial = serial;
                av_frame_unref(frame.get());
                continue;
            }
            // Entries from the file count once the decode from the start has passed them.
            if (fromFile && g == m_indexState.load() + 1) m_indexState = g;
            if (!known && g >= 0) {
                if (g >= index->capacity()) {
                    // The container understated its frame count: the index grows with the decode.
                    index->resize(std::min(qx_frmVtr_ct::kMaxFrames, std::max(g + 1, index->capacity() * 2)));
                    m_frameCount = std::max(m_frameCount.load(), g + 1);
                }
                const int last = index->record(g, key, pos, frame->pts, seekKey);
                m_indexDirty = true;
                // Never negative while building: a negative state means the count is final.
                if (m_indexState.load() >= 0) m_indexState = std::max(m_indexState.load(), std::max(0, last));
            }
        }
        m_decoded = g;

        switch (m_state.load()) {
        case QX_PLAY_RUNNING:
            // Frames still coming from before a seek that is yet to be carried out do not count.
            if (g >= m_requested.load() + read_ahead(is) && !is->paused.load() && serial == is->videoq.serial() &&
                !seek_pending(is))
                toggle_pause(is, true);
            break;
        case QX_PLAY_PROBING: {
            if (key) {
                if (lastKey >= 0 && g - lastKey > m_keyInterval.load()) m_keyInterval = g - lastKey;
                ++keyFrames;
                lastKey = g;
            }
            qx_frmVtr_ct* index = m_indexInUse.load();
            if (g == 0 && !indexTried && index) {
                indexTried = true;
                const int own = index->last();
                adopt_index_file(is, index->load(m_indexPath, index_capacity_bound()), own);
            } else if (keyFrames > kProbeKeyFrames || g >= probeLimit) {
                if (m_keyInterval.load() < 1) m_keyInterval = std::max(2, g + 1);  // one key frame so far
                if (m_keyInterval.load() == 1) {
                    m_indexInUse = nullptr;  // every frame a key frame: seeks go straight to the frame
                    m_state = QX_PLAY_RUNNING;
                } else if (index && m_indexState.load() >= 0) {
                    // Only the end of the stream makes the count final: the container's may be short.
                    m_state = QX_PLAY_INDEXING;
                } else {
                    m_indexState = -m_frameCount.load();
                    m_state = QX_PLAY_RUNNING;
                }
                if (m_state.load() == QX_PLAY_RUNNING && g >= m_requested.load() && !seek_pending(is))
                    toggle_pause(is, true);
            }
            break;
        }
        default:
            break;
        }

        if (queue_picture(is, frame.get(), firstPos, serial) < 0) break;
        av_frame_unref(frame.get());
    }
    return 0;
}
