/*
 * Runs scan_packets on its own thread, which publishes the table through m_ready.
 */
#include "packet_scanner.h"

#include <system_error>

packet_scanner_ct::~packet_scanner_ct() {
    m_abort = 1;
    // The thread uses this object's members, so it must end before they are destroyed.
    if (m_thread.joinable()) m_thread.join();
}

bool packet_scanner_ct::start() {
    m_started = std::chrono::steady_clock::now();
    try {
        m_thread = std::thread([this] {
            m_table = scan_packets(m_source, m_abort);
            m_ready.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

packet_table_st packet_scanner_ct::take() {
    m_taken = true;
    return std::move(m_table);
}
