// ZeroMQ, the library a user would pick to move frames between processes: PUSH/PULL over ipc://
// and tcp:// with the same frames, and a PAIR echo for the round trip of a 64-byte message.
#include "transport_bench_common.h"

#include <zmq.h>

#include <cstdio>
#include <string>

using namespace transport_bench;

namespace {

// A few frames in flight at most, as our transports (the default would queue a thousand).
constexpr int kHighWaterMark = 2;

// A context and one socket of this process, closed with it. One thread.
struct zmq_end_ct {
    void* context = zmq_ctx_new();
    void* socket;
    explicit zmq_end_ct(int type) : socket(zmq_socket(context, type)) {
        zmq_setsockopt(socket, ZMQ_SNDHWM, &kHighWaterMark, sizeof kHighWaterMark);
        zmq_setsockopt(socket, ZMQ_RCVHWM, &kHighWaterMark, sizeof kHighWaterMark);
        const int linger = 0;
        zmq_setsockopt(socket, ZMQ_LINGER, &linger, sizeof linger);
    }
    ~zmq_end_ct() {
        zmq_close(socket);
        zmq_ctx_term(context);
    }
    zmq_end_ct(const zmq_end_ct&) = delete;
    zmq_end_ct& operator=(const zmq_end_ct&) = delete;
};

std::string endpoint(bool tcp, const char* what) {
    if (tcp) return "tcp://127.0.0.1:*";
    return "ipc:///tmp/qx-bench-" + std::to_string(::getpid()) + "-" + what;
}

// Removes the socket file an ipc:// endpoint leaves behind.
struct endpoint_file_ct {
    std::string path;
    explicit endpoint_file_ct(const std::string& endpoint)
        : path(endpoint.rfind("ipc://", 0) == 0 ? endpoint.substr(6) : std::string()) {}
    ~endpoint_file_ct() {
        if (!path.empty()) ::unlink(path.c_str());
    }
};

// The address a bound socket really listens on (the port chosen for tcp://...:*).
std::string bound_endpoint(void* socket) {
    char text[256];
    std::size_t size = sizeof text;
    zmq_getsockopt(socket, ZMQ_LAST_ENDPOINT, text, &size);
    return text;
}

void frames(benchmark::State& state, bool tcp) {
    const endpoint_file_ct file(endpoint(tcp, "frames"));
    zmq_end_ct pull(ZMQ_PULL);
    if (zmq_bind(pull.socket, endpoint(tcp, "frames").c_str()) != 0) return state.SkipWithError("no bind");
    const std::string address = bound_endpoint(pull.socket);
    peer_process_ct sender([&] {
        zmq_end_ct push(ZMQ_PUSH);
        if (zmq_connect(push.socket, address.c_str()) != 0) return;
        const std::vector<std::uint8_t> record = record_bytes(kFrameWidth, kFrameHeight, kFrameDepth);
        while (zmq_send(push.socket, record.data(), record.size(), 0) >= 0) {
        }
    });
    zmq_msg_t message;
    zmq_msg_init(&message);
    for (auto _ : state) {
        if (zmq_msg_recv(&message, pull.socket, 0) != static_cast<int>(kFrameRecordBytes))
            return state.SkipWithError("message lost");
    }
    zmq_msg_close(&message);
    report_frames(state);
}

void round_trip(benchmark::State& state, bool tcp) {
    const endpoint_file_ct file(endpoint(tcp, "echo"));
    zmq_end_ct pair(ZMQ_PAIR);
    if (zmq_bind(pair.socket, endpoint(tcp, "echo").c_str()) != 0) return state.SkipWithError("no bind");
    const std::string address = bound_endpoint(pair.socket);
    peer_process_ct echo([&] {
        zmq_end_ct peer(ZMQ_PAIR);
        if (zmq_connect(peer.socket, address.c_str()) != 0) return;
        std::uint8_t record[kSmallRecordBytes];
        while (zmq_recv(peer.socket, record, sizeof record, 0) >= 0 && zmq_send(peer.socket, record, sizeof record, 0) >= 0) {
        }
    });
    const std::vector<std::uint8_t> record = record_bytes(kSmallWidth, kSmallHeight, kSmallDepth);
    std::uint8_t back[kSmallRecordBytes];
    for (auto _ : state) {
        if (zmq_send(pair.socket, record.data(), record.size(), 0) < 0 ||
            zmq_recv(pair.socket, back, sizeof back, 0) != static_cast<int>(kSmallRecordBytes))
            return state.SkipWithError("lost");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Pipe_Frames_ZeroMQ(benchmark::State& state) { frames(state, false); }
void BM_Tcp_Frames_ZeroMQ(benchmark::State& state) { frames(state, true); }
void BM_Pipe_RoundTrip64_ZeroMQ(benchmark::State& state) { round_trip(state, false); }
void BM_Tcp_RoundTrip64_ZeroMQ(benchmark::State& state) { round_trip(state, true); }

}  // namespace

BENCHMARK(BM_Pipe_Frames_ZeroMQ)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Tcp_Frames_ZeroMQ)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Pipe_RoundTrip64_ZeroMQ)->UseRealTime();
BENCHMARK(BM_Tcp_RoundTrip64_ZeroMQ)->UseRealTime();
