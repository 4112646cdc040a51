/*
 * Runs the pipe server against plain Unix socket clients: name conflicts, unexpected peers,
 * timeouts, cancelling, and clients that leave or never read. A server goes through create, accept
 * and then write or flush; writing with no accepted client gives ENOTCONN. Results are 0 or an
 * errno value returned directly, except that available() returns its error negated. Raw clients
 * let the tests decide exactly when, or whether, anything is read.
 */
#include <qx_test/forked_child.h>

#include <qx/support/ipc_pipe_server.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <vector>

using qx_test::forked_child_ct;

namespace {

// Returns a connected descriptor that the caller must close, or -1. The address starts zeroed and
// the copy stops one byte short, so the path stays terminated.
int connect_to(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TEST(IpcPipeServer, OneLiveServerPerNameAndStaleSocketsReplaced) {
    ipc_pipeServer_ct first, second;
    ASSERT_EQ(first.create(L"\\\\.\\pipe\\one", 0), 0);
    EXPECT_EQ(second.create(L"\\\\.\\pipe\\one", 0), EADDRINUSE);
    EXPECT_TRUE(second.path().empty());
    ASSERT_FALSE(first.path().empty());

    // A socket left behind by a server that died is no obstacle.
    const std::string path = first.path();
    // Killed rather than closed, so its cleanup never runs and the socket file stays behind for
    // second to replace.
    forked_child_ct dead([&](int report) {
        ipc_pipeServer_ct server;
        if (server.create(L"\\\\.\\pipe\\stale", 0) != 0) return 2;
        forked_child_ct::report(report);
        ::pause();
        return 0;
    });
    ASSERT_TRUE(dead.awaitReport());
    EXPECT_EQ(second.create(L"\\\\.\\pipe\\stale", 0), EADDRINUSE);
    dead.kill();
    dead.wait();
    EXPECT_EQ(second.create(L"\\\\.\\pipe\\stale", 0), 0);
    first.close();
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << "closing removes the socket";
}

TEST(IpcPipeServer, AcceptsOnlyTheExpectedProcess) {
    ipc_pipeServer_ct server;
    ASSERT_EQ(server.create(L"\\\\.\\pipe\\peer", 0), 0);
    const std::string path = server.path();
    // Connected before the client is forked, so it is first in the queue and accept() has to get
    // past it.
    const int intruder = connect_to(path);  // ours, but not the process we wait for
    ASSERT_GE(intruder, 0);
    forked_child_ct client([&](int) {
        const int fd = connect_to(path);
        if (fd < 0) return 2;
        char block[5];
        std::size_t got = 0;
        // A stream may deliver the five bytes in pieces, so it reads until all have come.
        while (got < sizeof block) {
            const ssize_t n = ::recv(fd, block + got, sizeof block - got, 0);
            if (n <= 0) return 3;
            got += static_cast<std::size_t>(n);
        }
        return std::memcmp(block, "frame", 5) == 0 ? 0 : 4;
    });
    ASSERT_EQ(server.accept(10000, client.pid()), 0);
    char probe;
    // 0 from recv means that the other end closed the connection.
    EXPECT_EQ(::recv(intruder, &probe, 1, 0), 0) << "the intruder was turned away";
    ::close(intruder);
    EXPECT_EQ(server.write("frame", 5), 0);
    EXPECT_EQ(server.flush(), 0);
    EXPECT_EQ(client.wait(), 0);
    EXPECT_EQ(server.available(), -EPIPE);
    // The client has gone: an error result, never SIGPIPE.
    std::vector<char> big(1 << 20, 'x');
    const int rc = server.write(big.data(), big.size());
    EXPECT_TRUE(rc == EPIPE || rc == ECONNRESET) << rc;
}

TEST(IpcPipeServer, AcceptEndsOnTimeoutOrCancel) {
    ipc_pipeServer_ct server;
    ASSERT_EQ(server.create(L"\\\\.\\pipe\\wait", 0), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(server.accept(100, 0), ETIMEDOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    int cancel[2];
    ASSERT_EQ(::pipe2(cancel, O_CLOEXEC), 0);
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::close(cancel[1]);
    });
    // There is no time limit here; closing the pipe's write end is the whole signal, as nothing is
    // ever written to it.
    EXPECT_EQ(server.accept(-1, 0, cancel[0]), ECANCELED);
    canceller.join();
    ::close(cancel[0]);
    EXPECT_EQ(server.write("x", 1), ENOTCONN);
}

// A client that connects and never reads: writing and flushing give up at their deadline.
TEST(IpcPipeServer, WritesAndFlushesToAClientThatDoesNotReadEndAtTheDeadline) {
    ipc_pipeServer_ct server;
    ASSERT_EQ(server.create(L"\\\\.\\pipe\\stuck", 4096), 0);
    const int client = connect_to(server.path());
    ASSERT_GE(client, 0);
    ASSERT_EQ(server.accept(10000, 0), 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(server.write("frame", 5, 100), 0) << "room in the buffer: no wait";
    // The five bytes were taken without waiting, but flush waits for the client to read them,
    // which never happens.
    EXPECT_EQ(server.flush(100), ETIMEDOUT);
    // 16 MiB is meant to exceed what the socket can buffer, so the write has to wait.
    std::vector<char> big(16 << 20, 'x');
    EXPECT_EQ(server.write(big.data(), big.size(), 100), ETIMEDOUT);
    // The three limits add up to about 300 ms; the wide margin only catches a call that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ::close(client);
}
