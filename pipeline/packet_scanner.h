// The packet scan of one input on a thread of its own, so that the frame table is there long
// before decoding could reach the end of a long file.
//
// Made and started by the video thread; the video thread takes the table once it is ready and
// marks whether the index now rests on it; stream close destroys it after the video thread has
// stopped. The scan thread writes the table before it sets `m_ready`; readers take it after.
#pragma once

#include "packet_index.h"

#include <atomic>
#include <chrono>
#include <thread>

class packet_scanner_ct {
public:
    explicit packet_scanner_ct(packet_scan_source_st source) : m_source(std::move(source)) {}
    ~packet_scanner_ct();  // stops a scan still running and waits for its thread
    packet_scanner_ct(const packet_scanner_ct&) = delete;
    packet_scanner_ct& operator=(const packet_scanner_ct&) = delete;

    // Starts the scan; false when no thread can be made (the table then never becomes ready).
    bool start();
    // True once the scan has ended and its table has not been taken yet.
    bool ready() const { return m_ready.load(std::memory_order_acquire) && !m_taken; }
    // True while the scan goes on (its table not there yet).
    bool running() const { return m_thread.joinable() && !m_ready.load(std::memory_order_acquire); }
    // How long the scan has been going on (from start()).
    std::chrono::steady_clock::duration age() const { return std::chrono::steady_clock::now() - m_started; }
    // The table, once: call only after ready().
    packet_table_st take();

    // Whether the player's index holds this table's entries, still to be confirmed by decoding.
    void set_adopted(bool adopted) { m_adopted = adopted; }
    bool adopted() const { return m_adopted.load(); }
    // Counts an end of the stream reached before the table's last frame; returns the count so far.
    int note_early_end() { return ++m_earlyEnds; }

private:
    packet_scan_source_st m_source;
    std::atomic<int> m_abort{0};
    std::atomic<bool> m_ready{false};
    bool m_taken = false;  // video thread only
    int m_earlyEnds = 0;   // video thread only
    std::atomic<bool> m_adopted{false};
    packet_table_st m_table;  // written by the scan thread before m_ready
    std::chrono::steady_clock::time_point m_started;
    std::thread m_thread;
};
