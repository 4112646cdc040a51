// The frame table from packets as the index: taken when it agrees with every frame decoded so
// far, then confirmed as a file's index is (each frame a seek lands on, and the end of the stream).
#include "ffplay.h"

#include <qx/support/trace.h>

#include <algorithm>

namespace {

// A request this far beyond the decoder waits for the scan instead of decoding towards it: the
// table's seek will be sooner, and the decoder's threads would only slow the scan down. A scan
// that takes longer (a file of many gigabytes) is not waited for any more: decoding goes on.
constexpr int kFarAheadFrames = 250;
constexpr unsigned kScanWaitMs = 5;
constexpr auto kScanWaitLimit = std::chrono::seconds(3);

// The largest distance between two key frames of the table; its length when it has one key frame.
int key_interval(const std::vector<qx_frmEntry_st>& frames) {
    int interval = 0, lastKey = 0;
    for (int i = 1; i < static_cast<int>(frames.size()); ++i)
        if (frames[i].key == 1) {
            interval = std::max(interval, i - lastKey);
            lastKey = i;
        }
    return interval > 0 ? interval : static_cast<int>(frames.size());
}

// Why the decoder's entries disagree with the table (empty when every recorded one is the table's).
std::string disagreement(qx_frmVtr_ct& index, const std::vector<qx_frmEntry_st>& frames) {
    const int count = static_cast<int>(frames.size());
    qx_frmEntry_st e;
    for (int i = 0; index.entry(i, &e); ++i) {
        if (e.key == -1) continue;
        if (i >= count) return "the decoder gave more frames than there are packets";
        const qx_frmEntry_st& t = frames[i];
        if (e.key != t.key || e.pos != t.pos || e.pts != t.pts)
            return "frame " + std::to_string(i) + " decoded differs from its packet";
    }
    return {};
}

}  // namespace

void ffplay::start_packet_scan(stream_state_st* is) {
    if (is->packetScan || !is->videoSt) return;
    packet_scan_source_st source;
    source.path = is->filename;
    source.iformat = is->iformat;
    source.streamIndex = is->videoStream;
    source.codec = is->videoSt->codecpar->codec_id;
    source.timeBase = is->videoSt->time_base;
    source.seekByBytes = is->seekByBytes;
    source.genpts = genpts != 0;
    is->packetScan = std::make_unique<packet_scanner_ct>(std::move(source));
    if (!is->packetScan->start()) is->packetScan.reset();
}

void ffplay::adopt_packet_table(stream_state_st* is) {
    packet_scanner_ct* scan = is->packetScan.get();
    if (!scan) return;
    while (scan->running() && scan->age() < kScanWaitLimit && m_requested.load() - m_decoded.load() > kFarAheadFrames &&
           !is->abortRequest.load()) {
        sync_lock_guard hold(m_requestLock);  // stream close signals under it
        if (!is->abortRequest.load()) m_requestCond.WaitTimeout(&m_requestLock, kScanWaitMs);
    }
    if (!scan->ready()) return;
    const packet_table_st table = scan->take();
    qx_frmVtr_ct* index = m_indexInUse.load();
    // An index complete already, or one from the file, needs no table.
    if (!index || m_indexState.load() < 0 || m_indexLoadedLast.load() >= 0) return;
    std::string why = table.distrust;
    if (why.empty()) why = disagreement(*index, table.frames);
    const int count = static_cast<int>(table.frames.size());
    if (why.empty() && index->resize(count) != 0) why = "no memory for its index";
    if (!why.empty()) {
        QXL_TraceA(nullptr, 0, "ffplay.index(%s): frames numbered by decoding (%s)\r\n", is->filename.c_str(),
                   why.c_str());
        return;
    }
    for (int i = index->last() + 1; i < count; ++i) {
        const qx_frmEntry_st& t = table.frames[i];
        index->record(i, t.key == 1, t.pos, t.pts, t.seekKey);
    }
    scan->set_adopted(true);
    m_indexLoadedLast = count - 1;
    m_frameCount = count;
    m_indexState = count - 1;
    m_keyInterval = std::max(m_keyInterval.load(), key_interval(table.frames));
    QXL_TraceA(nullptr, 0, "ffplay.index(%s): %d frames from the packets, to be confirmed by decoding\r\n",
               is->filename.c_str(), count);
    // A request still to be served is planned again with the table; the end of the stream is
    // checked once it is served (its delivery resumes the index), as a seek to the end now could
    // take the place of the one that serves it. Under the plan lock, so no request comes between.
    sync_lock_guard plans(m_planLock);
    if (m_display.load() != m_requested.load()) seek_by_frame_number(m_requested.load(), false);
    else resume_indexing();
}
