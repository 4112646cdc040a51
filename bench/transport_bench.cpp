// Bitmap records between two processes: our pipe and TCP transport against a plain send/recv loop
// of the same bytes on the same kind of socket (the floor) and against ZeroMQ PUSH/PULL
// (transport_bench_zmq.cpp): throughput of 1920x1080 24-bit frames, and the round trip of a
// 64-byte record. Compare the ratios of one run.
#include "transport_bench_common.h"

#include <qx/image/bitmap_transport.h>
#include <qx/support/ipc_pipe.h>
#include <qx/support/tcp_socket.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>

using namespace transport_bench;

namespace {

// Milliseconds, 10 s in all. The peer is forked just before, so the parent may reach its open or
// accept before the peer is ready.
constexpr std::uint32_t kConnectMs = 10000;

// The frame or small record as a bitmap over its own bytes.
struct sent_bitmap_st {
    // Declared before bitmap because members are built in this order: the constructor body needs
    // the bytes in place, and on destruction the bitmap goes before the memory it was pointed at.
    std::vector<std::uint8_t> bytes;
    qx_bitmap_ct bitmap;
    sent_bitmap_st(int width, int height, int depth) : bytes(record_bytes(width, height, depth)) {
        // The pixels start after the 12-byte header. The row length has no fill: 1920 * ((24 + 7)
        // / 8) = 5760 bytes for a frame and 13 for the small record.
        bitmap.SetInfo(width, height, depth, width * ((depth + 7) / 8), bytes.data() + 12);
    }
};

// --- pipes --------------------------------------------------------------------------------------

void BM_Pipe_Frames_Ours(benchmark::State& state) {
    // The peer creates the pipe and writes until a write fails or it is killed; this process opens
    // the pipe and times the reads. sender is declared first and so destroyed last: the reading
    // end is closed before the peer is ended.
    peer_process_ct sender([] {
        ipc_pipe_ct pipe;
        if (!pipe.create(L"bench-frames") || !pipe.waitToConnect()) return;
        sent_bitmap_st frame(kFrameWidth, kFrameHeight, kFrameDepth);
        while (QX_BMP_ipcWrite(pipe, frame.bitmap) == 0) {
        }
    });
    ipc_pipe_ct pipe;
    // SkipWithError returns void, so this marks the run as failed and leaves the function in one
    // statement.
    if (!pipe.open(L"bench-frames", 1, kConnectMs)) return state.SkipWithError("no pipe");
    ipc_bitmap_ct frame;
    for (auto _ : state)
        if (frame.ipcReadFrom(pipe) != 0) return state.SkipWithError("record lost");
    report_frames(state);
}

void BM_Pipe_Frames_Floor(benchmark::State& state) {
    int ends[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
    // The fork copies both descriptors, so each process closes the one it does not use: the parent
    // keeps ends[0], the peer ends[1]. If the parent kept its copy of ends[1], a dead sender would
    // leave plain_recv waiting instead of seeing the end of the stream.
    peer_process_ct sender([&] {
        ::close(ends[0]);
        const std::vector<std::uint8_t> record = record_bytes(kFrameWidth, kFrameHeight, kFrameDepth);
        while (plain_send(ends[1], record.data(), record.size())) {
        }
    });
    ::close(ends[1]);
    // The stream has no record marks; the fixed size alone separates the frames: 12 + 1920 * 1080
    // * 3 = 6,220,812 bytes.
    std::vector<std::uint8_t> buffer(kFrameRecordBytes);
    for (auto _ : state)
        if (!plain_recv(ends[0], buffer.data(), buffer.size())) return state.SkipWithError("stream lost");
    report_frames(state);
    ::close(ends[0]);
}

// Round trips: the peer sends each record back as it came.
void BM_Pipe_RoundTrip64_Ours(benchmark::State& state) {
    peer_process_ct echo([] {
        ipc_pipe_ct pipe;
        if (!pipe.create(L"bench-echo") || !pipe.waitToConnect()) return;
        ipc_bitmap_ct record;
        // Goes on only while both the read and the write succeed, so a broken pipe ends the peer
        // by itself.
        while (record.ipcReadFrom(pipe) == 0 && record.ipcWriteTo(pipe) == 0) {
        }
    });
    ipc_pipe_ct pipe;
    if (!pipe.open(L"bench-echo", 1, kConnectMs)) return state.SkipWithError("no pipe");
    sent_bitmap_st small(kSmallWidth, kSmallHeight, kSmallDepth);
    ipc_bitmap_ct back;
    // The next record is sent only after the last one is back, so one record is under way at a
    // time and the time measured is latency, not throughput.
    for (auto _ : state)
        if (QX_BMP_ipcWrite(pipe, small.bitmap) != 0 || back.ipcReadFrom(pipe) != 0) return state.SkipWithError("lost");
    // One item is a full round trip, that is, two transfers of the record.
    state.SetItemsProcessed(state.iterations());
}

void BM_Pipe_RoundTrip64_Floor(benchmark::State& state) {
    int ends[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
    peer_process_ct echo([&] {
        ::close(ends[0]);
        std::uint8_t record[kSmallRecordBytes];
        // Waits for all 64 bytes before answering, so the echo works on whole records even if the
        // socket delivers them in pieces.
        while (plain_recv(ends[1], record, sizeof record) && plain_send(ends[1], record, sizeof record)) {
        }
    });
    ::close(ends[1]);
    const std::vector<std::uint8_t> record = record_bytes(kSmallWidth, kSmallHeight, kSmallDepth);
    std::uint8_t back[kSmallRecordBytes];
    for (auto _ : state)
        if (!plain_send(ends[0], record.data(), record.size()) || !plain_recv(ends[0], back, sizeof back))
            return state.SkipWithError("lost");
    state.SetItemsProcessed(state.iterations());
    ::close(ends[0]);
}

// --- TCP on the loopback address ------------------------------------------------------------------

void BM_Tcp_Frames_Ours(benchmark::State& state) {
    tcp_server_ct server;
    // Port 0 lets the system choose a free port. Listening and reading the port must both come
    // before the fork: the peer gets the number in its copy of this memory and connects at once,
    // without a retry.
    if (server.listen(0) != 0) return state.SkipWithError("no server");
    const std::uint16_t port = server.getPortNum();
    peer_process_ct sender([&] {
        tcp_socket_ct socket;
        if (socket.connect("127.0.0.1", port) != 0) return;
        sent_bitmap_st frame(kFrameWidth, kFrameHeight, kFrameDepth);
        // Built on a pointer to frame.bitmap, so frame is declared first and outlives it.
        tcp_bitmap_ct out(&frame.bitmap);
        while (out.tcpWriteTo(socket) == 0) {
        }
    });
    tcp_socket_ct connection;
    if (server.accept(connection, kConnectMs) != 1) return state.SkipWithError("no client");
    tcp_bitmap_ct frame;
    // The two directions report differently: tcpReadFrom is checked against the number of bytes in
    // the record, tcpWriteTo against 0.
    for (auto _ : state)
        if (frame.tcpReadFrom(connection) != static_cast<int>(kFrameRecordBytes)) return state.SkipWithError("record lost");
    report_frames(state);
}

// A plain loopback connection: listening socket, peer connects, accepted descriptor returned.
int plain_tcp_pair(const std::function<void(int)>& peer, std::unique_ptr<peer_process_ct>& process) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind picks a free one. getsockname then writes the real port
    // back here, which has to happen before the fork for the peer to connect to it.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Capturing by reference works because the body runs inside the constructor, in the child's
    // own copy of this stack frame.
    process = std::make_unique<peer_process_ct>([&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) peer(fd);
    });
    // Waits without a time limit. The peer may connect earlier, since the socket is already
    // listening and the connection is queued until it is accepted.
    const int fd = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    return fd;
}

void BM_Tcp_Frames_Floor(benchmark::State& state) {
    std::unique_ptr<peer_process_ct> sender;
    // The peer function captures nothing: its descriptor comes as the argument, and it builds its
    // record in its own process.
    const int fd = plain_tcp_pair(
        [](int peer) {
            const std::vector<std::uint8_t> record = record_bytes(kFrameWidth, kFrameHeight, kFrameDepth);
            while (plain_send(peer, record.data(), record.size())) {
            }
        },
        sender);
    std::vector<std::uint8_t> buffer(kFrameRecordBytes);
    for (auto _ : state)
        if (!plain_recv(fd, buffer.data(), buffer.size())) return state.SkipWithError("stream lost");
    report_frames(state);
    ::close(fd);
}

void BM_Tcp_RoundTrip64_Ours(benchmark::State& state) {
    tcp_server_ct server;
    if (server.listen(0) != 0) return state.SkipWithError("no server");
    const std::uint16_t port = server.getPortNum();
    peer_process_ct echo([&] {
        tcp_socket_ct socket;
        if (socket.connect("127.0.0.1", port) != 0) return;
        tcp_bitmap_ct record;
        // A read of another size than 64 bytes ends the echo, and this process then sees its next
        // transfer fail.
        while (record.tcpReadFrom(socket) == static_cast<int>(kSmallRecordBytes) && record.tcpWriteTo(socket) == 0) {
        }
    });
    tcp_socket_ct connection;
    if (server.accept(connection, kConnectMs) != 1) return state.SkipWithError("no client");
    sent_bitmap_st small(kSmallWidth, kSmallHeight, kSmallDepth);
    // Separate objects for sending and receiving, so the record read back does not replace the one
    // sent in the next round.
    tcp_bitmap_ct out(&small.bitmap), back;
    for (auto _ : state)
        if (out.tcpWriteTo(connection) != 0 || back.tcpReadFrom(connection) != static_cast<int>(kSmallRecordBytes))
            return state.SkipWithError("lost");
    state.SetItemsProcessed(state.iterations());
}

void BM_Tcp_RoundTrip64_Floor(benchmark::State& state) {
    std::unique_ptr<peer_process_ct> echo;
    const int fd = plain_tcp_pair(
        [](int peer) {
            std::uint8_t record[kSmallRecordBytes];
            while (plain_recv(peer, record, sizeof record) && plain_send(peer, record, sizeof record)) {
            }
        },
        echo);
    // Gives 12 + 13 * 4 * 1 = 64 bytes, the size that the echo and `back` are built for.
    const std::vector<std::uint8_t> record = record_bytes(kSmallWidth, kSmallHeight, kSmallDepth);
    std::uint8_t back[kSmallRecordBytes];
    for (auto _ : state)
        if (!plain_send(fd, record.data(), record.size()) || !plain_recv(fd, back, sizeof back))
            return state.SkipWithError("lost");
    state.SetItemsProcessed(state.iterations());
    ::close(fd);
}

}  // namespace

// Wall-clock time, because much of the work is done in the peer and this process is often blocked
// in a read, which its own CPU time would not show. Frames are large, so at least one second is
// run to average over enough of them.
BENCHMARK(BM_Pipe_Frames_Ours)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Pipe_Frames_Floor)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Tcp_Frames_Ours)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Tcp_Frames_Floor)->UseRealTime()->MinTime(1.0);
// The round trips are short and keep the library's default minimum time.
BENCHMARK(BM_Pipe_RoundTrip64_Ours)->UseRealTime();
BENCHMARK(BM_Pipe_RoundTrip64_Floor)->UseRealTime();
BENCHMARK(BM_Tcp_RoundTrip64_Ours)->UseRealTime();
BENCHMARK(BM_Tcp_RoundTrip64_Floor)->UseRealTime();

// Supplies main() for the benchmarks registered in transport_bench_zmq.cpp too, which defines
// none, so one run gives all the figures to compare.
BENCHMARK_MAIN();
