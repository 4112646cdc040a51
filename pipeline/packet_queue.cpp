/*
 * Passes packets between threads through a locked deque, stamping each node with the serial
 * current when it was put. Puts move a packet's references into a reused AVPacket shell; get()
 * moves them out and recycles the shell. Puts fail until start() clears the abort flag: after
 * init() the serial is 0, start() queues a marker with serial 1, and the next put_flush() makes it
 * 2.
 */
#include "packet_queue.h"

#include <new>

packet_queue_ct::~packet_queue_ct() {
    flush();
    for (AVPacket* p : m_spare)
        av_packet_free(&p);
}

int packet_queue_ct::init() {
    flush();
    sync_lock_guard hold(m_mutex);
    m_serial.store(0);
    m_abort_request.store(1);
    return 0;
}

void packet_queue_ct::start() {
    sync_lock_guard hold(m_mutex);
    m_abort_request.store(0);
    put_locked(nullptr, true);
}

AVPacket* packet_queue_ct::take_spare() {
    if (m_spare.empty())
        return av_packet_alloc();
    AVPacket* p = m_spare.back();
    m_spare.pop_back();
    return p;
}

int packet_queue_ct::put_locked(AVPacket* pkt, bool is_flush) {
    if (m_abort_request.load())
        return -1;
    node_st node{nullptr, 0};
    if (!is_flush) {
        node.pkt = take_spare();
        if (!node.pkt)
            return -1;
    }
    // The node goes in before pkt is touched, so a failed allocation leaves the references in pkt
    // for put() to release.
    try {
        m_nodes.push_back(node);
    } catch (const std::bad_alloc&) {
        av_packet_free(&node.pkt);
        return -1;
    }
    int payload = 0;
    // The serial rises before the node is stamped, so a marker already carries the new serial.
    if (is_flush) {
        m_serial.store(m_serial.load() + 1);
    } else {
        av_packet_move_ref(node.pkt, pkt);
        payload = node.pkt->size;
        m_duration.store(m_duration.load() + node.pkt->duration);
    }
    m_nodes.back().serial = m_serial.load();
    // A packet of 1000 bytes adds 1080 and a marker 80; get() must subtract the same amounts.
    m_size.store(m_size.load() + payload + kPacketNodeBytes);
    m_nb_packets.store(m_nb_packets.load() + 1);
    m_cond.Notify();  // the reader of the queue is woken, not waited for
    return 0;
}

int packet_queue_ct::put(AVPacket* pkt) {
    int ret;
    {
        sync_lock_guard hold(m_mutex);
        ret = put_locked(pkt, false);
    }
    if (ret < 0)
        av_packet_unref(pkt);
    return ret;
}

int packet_queue_ct::put_flush() {
    sync_lock_guard hold(m_mutex);
    return put_locked(nullptr, true);
}

int packet_queue_ct::put_nullpacket(int stream_index) {
    AVPacket* pkt = av_packet_alloc();
    if (!pkt)
        return -1;
    pkt->stream_index = stream_index;
    const int ret = put(pkt);
    av_packet_free(&pkt);
    return ret;
}

int packet_queue_ct::get(AVPacket* pkt, int* serial, bool* flush) {
    sync_lock_guard hold(m_mutex);
    for (;;) {
        // Tested before the nodes and again after each wait, so an aborted queue gives -1 even
        // with packets left.
        if (m_abort_request.load())
            return -1;
        if (!m_nodes.empty()) {
            node_st node = m_nodes.front();
            m_nodes.pop_front();
            m_nb_packets.store(m_nb_packets.load() - 1);
            // av_packet_move_ref overwrites its target without releasing it, so old references
            // must go first.
            av_packet_unref(pkt);
            if (node.pkt) {
                m_size.store(m_size.load() - node.pkt->size - kPacketNodeBytes);
                m_duration.store(m_duration.load() - node.pkt->duration);
                av_packet_move_ref(pkt, node.pkt);
                recycle(node.pkt);
            } else {
                m_size.store(m_size.load() - kPacketNodeBytes);
            }
            if (serial)
                *serial = node.serial;
            // recycle() may have freed the shell, but this copy of the pointer is only compared
            // with null, never dereferenced.
            if (flush)
                *flush = node.pkt == nullptr;
            return 1;
        }
        m_cond.Wait(&m_mutex);
    }
}

void packet_queue_ct::abort() {
    sync_lock_guard hold(m_mutex);
    m_abort_request.store(1);
    m_cond.Signal();
}

void packet_queue_ct::flush() {
    sync_lock_guard hold(m_mutex);
    for (node_st& node : m_nodes)
        av_packet_free(&node.pkt);
    m_nodes.clear();
    m_nb_packets.store(0);
    m_size.store(0);
    m_duration.store(0);
}

void packet_queue_ct::recycle(AVPacket* blank) {
    if (m_spare.size() < kMaxSparePackets) {
        try {
            m_spare.push_back(blank);
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    // Reached when the spare list is full or could not grow.
    av_packet_free(&blank);
}
