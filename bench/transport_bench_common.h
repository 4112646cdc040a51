// Pieces shared by the transport benchmarks: the frames moved, a peer process, and the two sockets
// a plain loop runs on.
#pragma once

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace transport_bench {

// A 1920x1080 24-bit frame without line fill, and the 64-byte record of the round trips
// (13 x 4 pixels of 8 bits and the 12-byte header).
constexpr int kFrameWidth = 1920, kFrameHeight = 1080, kFrameDepth = 24;
constexpr std::size_t kFrameRecordBytes = 12 + std::size_t(kFrameWidth) * kFrameHeight * 3;
constexpr int kSmallWidth = 13, kSmallHeight = 4, kSmallDepth = 8;
constexpr std::size_t kSmallRecordBytes = 64;

// The bytes of a record of that shape: its header and patterned pixels.
inline std::vector<std::uint8_t> record_bytes(int width, int height, int depth) {
    std::vector<std::uint8_t> out(12 + std::size_t(width) * height * ((depth + 7) / 8));
    const std::int32_t header[3] = {width, height, depth};
    std::memcpy(out.data(), header, sizeof header);
    for (std::size_t i = 12; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i * 13);
    return out;
}

// A forked process running `body` until it returns or is ended when the object goes.
class peer_process_ct {
public:
    explicit peer_process_ct(const std::function<void()>& body) {
        m_pid = ::fork();
        if (m_pid == 0) {
            body();
            ::_exit(0);
        }
    }
    ~peer_process_ct() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    peer_process_ct(const peer_process_ct&) = delete;
    peer_process_ct& operator=(const peer_process_ct&) = delete;

private:
    pid_t m_pid = -1;
};

// Plain whole-buffer loops, the floor every transport is measured against.
inline bool plain_send(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

inline bool plain_recv(int fd, void* data, std::size_t size) {
    auto* p = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::recv(fd, p, size, 0);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Counters of a throughput run: frames and bytes per second.
inline void report_frames(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFrameRecordBytes));
}

}  // namespace transport_bench
