/*
 * Exercises ipc_pipe_ct as server and as client: naming, read and write modes, timeouts, error
 * results and a server that takes a second client. Where both ends must act at once, one end runs
 * in a forked child that reports through its return value, 0 for success and another number for
 * the step that failed. The parent compares that value through wait(), so a failure inside the
 * child becomes a failed expectation here.
 */
#include <qx_test/forked_child.h>
#include "log_capture.h"

#include <qx/support/ipc_pipe.h>
#include <qx/support/trace.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using qx_test::forked_child_ct;
using qx_test::user_log_ct;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kGenerousMs = 10000;

std::chrono::milliseconds since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

}  // namespace

TEST(IpcPipe, NamesAndTheSingleServer) {
    user_log_ct log("pipe-test.log");
    ipc_pipe_ct first, second;
    ASSERT_EQ(first.create(L"frames"), 1);
    EXPECT_STREQ(first.getName(), L"\\\\.\\pipe\\qx-frames");
    EXPECT_EQ(first.getOrigin(), 1);
    EXPECT_EQ(first.isOpened(), 1);
    EXPECT_EQ(first.isConnected(), 0);
    EXPECT_EQ(second.create(L"\\\\.\\pipe\\qx-frames"), 0) << "the full path names the same pipe";
    EXPECT_EQ(second.getLastError(), static_cast<std::uint32_t>(EADDRINUSE));
    EXPECT_EQ(second.isOpened(), 0);
    EXPECT_NE(log.text().find("ipc_pipe_ct[\\\\.\\pipe\\qx-frames].create() failed."), std::string::npos);
    EXPECT_NE(log.text().find("ipc_pipe_ct[\\\\.\\pipe\\qx-frames].create(OM=0x00080003, PM=0x00000000)"),
              std::string::npos);

    // A full path is taken as it stands, without the added qx-. The failed create above leaves the
    // object fit for another try.
    EXPECT_EQ(second.create(L"\\\\.\\pipe\\kept"), 1);
    EXPECT_STREQ(second.getName(), L"\\\\.\\pipe\\kept");
    // The prefix \\.\pipe\qx- has 12 characters, so 250 become 262.
    EXPECT_EQ(second.create(std::wstring(250, L'n').c_str()), 0) << "over 255 characters with the prefix";
    EXPECT_EQ(second.create(L"modes", 4, 0, 0, 0), 0);
    first.close();
    EXPECT_EQ(second.create(L"frames"), 1) << "closing gives the name back";
}

TEST(IpcPipe, ClosedAndReadOnlyEnds) {
    ipc_pipe_ct pipe;
    char byte = 0;
    EXPECT_EQ(pipe.read(&byte, 1), QX_PIPE_NOT_OPEN_READ);
    EXPECT_EQ(pipe.write(&byte, 1), QX_PIPE_NOT_WRITABLE);
    EXPECT_EQ(pipe.flush(), 0);
    EXPECT_EQ(pipe.peek(), 0u);
    EXPECT_EQ(pipe.waitToConnect(), 0);
    // QX_IPC_Read answers with a byte count, so a bad handle gives 0, whereas 0 from read() means
    // success.
    EXPECT_EQ(QX_IPC_Read(reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)), &byte, 1), 0u);

    ipc_pipe_ct server, reader;
    ASSERT_EQ(server.create(L"readonly"), 1);
    ASSERT_EQ(reader.open(L"readonly", 0, 0), 1);
    // Second argument 0 opened this end for reading only; the clients that write pass 1.
    EXPECT_EQ(reader.write(&byte, 1), QX_PIPE_NOT_WRITABLE);
    ipc_pipe_ct inbound;
    ASSERT_EQ(inbound.create(L"inbound", 1, 0, 0, 0), 1);
    EXPECT_EQ(inbound.write(&byte, 1), QX_PIPE_NOT_WRITABLE);
}

TEST(IpcPipe, ClientWaitsForALateServerWithinItsTimeout) {
    ipc_pipe_ct early;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(early.open(L"late", 1, 0), 0) << "one try only";
    EXPECT_LT(since(start), 100ms);
    EXPECT_EQ(early.getLastError(), static_cast<std::uint32_t>(ENOENT));

    forked_child_ct server([](int) {
        std::this_thread::sleep_for(400ms);
        ipc_pipe_ct pipe;
        if (!pipe.create(L"late") || !pipe.waitToConnect()) return 2;
        const char* pieces[] = {"first-", "second-", "third"};
        for (const char* piece : pieces) {
            if (pipe.write(piece, static_cast<std::uint32_t>(std::strlen(piece))) != 0) return 3;
            // The pauses let the pieces arrive apart, so the reader has to keep collecting: 6 + 7
            // + 5 = 18 bytes.
            std::this_thread::sleep_for(30ms);
        }
        return pipe.flush() ? 0 : 4;
    });
    ipc_pipe_ct client;
    start = std::chrono::steady_clock::now();
    ASSERT_EQ(client.open(L"late", 1, kGenerousMs), 1);
    // The lower bound is under the child's 400 ms because the clock here starts after the fork,
    // when part of that sleep may be over.
    EXPECT_GE(since(start), 300ms);
    EXPECT_EQ(client.getOrigin(), 0);
    EXPECT_EQ(client.isConnected(), 1);
    char block[18];
    EXPECT_EQ(QX_IPC_Read(client, block, sizeof block), sizeof block) << "three pieces read as one block";
    EXPECT_EQ(std::memcmp(block, "first-second-third", sizeof block), 0);
    // Waiting first makes sure the server process has ended before the checks on a departed peer.
    EXPECT_EQ(server.wait(), 0);
    EXPECT_EQ(client.peek(), 0u) << "the server has gone";
    EXPECT_EQ(client.read(block, 4), -4);
    EXPECT_LT(client.write("x", 1), 0) << "an error result, never SIGPIPE";
}

TEST(IpcPipe, ServerTakesAClientThatCameFirstAndServesTheNext) {
    ipc_pipe_ct server;
    ASSERT_EQ(server.create(L"early-client"), 1);
    forked_child_ct first([](int) {
        ipc_pipe_ct client;
        if (!client.open(L"early-client", 1, 0)) return 2;
        char byte;
        return client.read(&byte, 1) == 0 && byte == '1' ? 0 : 3;
    });
    std::this_thread::sleep_for(100ms);  // the client is connected before the server waits
    ASSERT_EQ(server.waitToConnect(), 1);
    EXPECT_EQ(server.waitToConnect(), 1) << "already connected";
    // The client has written nothing, so this 1 is no count of pending bytes; a closed pipe and a
    // departed peer give 0.
    EXPECT_EQ(server.peek(), 1u);
    ASSERT_EQ(server.write("1", 1), 0);
    EXPECT_NE(server.flush(), 0);
    EXPECT_EQ(first.wait(), 0);

    // Drops the client but keeps the pipe open under its name, so the second client can connect
    // without another create().
    server.disconnect();
    EXPECT_EQ(server.isConnected(), 0);
    EXPECT_EQ(server.isOpened(), 1);
    forked_child_ct second([](int) {
        ipc_pipe_ct client;
        // The timeout covers a child that tries before the server is waiting again.
        if (!client.open(L"early-client", 1, kGenerousMs)) return 2;
        return client.write("2", 1) == 0 ? 0 : 3;
    });
    ASSERT_EQ(server.waitToConnect(), 1);
    char byte = 0;
    // The child may have exited already; its byte must still be readable.
    EXPECT_EQ(server.read(&byte, 1), 0);
    EXPECT_EQ(byte, '2');
    EXPECT_EQ(second.wait(), 0);
}
