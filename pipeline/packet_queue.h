// Compressed packets from the read thread to one decoding thread, tagged with serials so that
// everything queued before a seek can be recognised and dropped.
#pragma once

#include "ffmpeg.h"
#include "sync/sync_condition.h"
#include "sync/sync_mutex.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

// Bytes counted for each queued packet on top of its payload, so that the read thread's buffer
// limit also bounds a queue of many tiny packets.
constexpr int kPacketNodeBytes = 80;

// Used by the read thread (put, flush) and one decoding thread (get); start, abort and the
// readers of the counters from any thread. m_mutex guards the node list and every counter; the
// counters are atomic only so that other threads may read them without taking the lock (no thread
// ever holds two queue locks at once).
class packet_queue_ct {
public:
    packet_queue_ct() = default;
    ~packet_queue_ct();
    packet_queue_ct(const packet_queue_ct&) = delete;
    packet_queue_ct& operator=(const packet_queue_ct&) = delete;

    // Empties the queue, resets the serial to 0 and leaves it aborted. Returns 0.
    int init();
    // Clears the abort flag and puts the flush marker (the first serial is 1).
    void start();
    // Moves the references of `pkt` into the queue (pkt is left blank). On failure (aborted queue,
    // out of memory) the packet is unreferenced. Returns 0 or -1.
    int put(AVPacket* pkt);
    // Puts the flush marker: a discontinuity (start or seek) that increments the serial.
    int put_flush();
    // Puts an empty packet for `stream_index`: end of input for its decoder.
    int put_nullpacket(int stream_index);
    // Blocks until a packet or the abort: 1 with the oldest packet moved into `pkt` (blank for the
    // flush marker, which `flush`, when given, reports), -1 when the queue is aborted. `serial`,
    // when given, receives the serial the queue had when the packet was put.
    int get(AVPacket* pkt, int* serial, bool* flush = nullptr);
    // Sets the abort flag and wakes a blocked getter.
    void abort();
    // Drops every queued packet; the serial and the abort flag stay.
    void flush();

    int serial() const { return m_serial.load(std::memory_order_acquire); }
    bool aborted() const { return m_abort_request.load(std::memory_order_acquire) != 0; }
    int nb_packets() const { return m_nb_packets.load(std::memory_order_relaxed); }
    int size() const { return m_size.load(std::memory_order_relaxed); }  // payload + kPacketNodeBytes each
    int64_t duration() const { return m_duration.load(std::memory_order_relaxed); }

private:
    struct node_st {
        AVPacket* pkt;  // owned; null for the flush marker
        int serial;
    };

    int put_locked(AVPacket* pkt, bool is_flush);
    AVPacket* take_spare();
    void recycle(AVPacket* blank);

    static constexpr size_t kMaxSparePackets = 64;  // enough for a decoder's steady state

    wcs_mutex_ct m_mutex;
    win_condition_ct m_cond;  // signalled by put and abort
    std::deque<node_st> m_nodes;
    std::vector<AVPacket*> m_spare;  // blank packets of taken nodes, reused by put
    std::atomic<int> m_nb_packets{0};
    std::atomic<int> m_size{0};
    std::atomic<int64_t> m_duration{0};
    std::atomic<int> m_abort_request{1};
    std::atomic<int> m_serial{0};
};
