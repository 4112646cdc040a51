/*
 * Checks tcp_server_ct and tcp_socket_ct over real kernel sockets on the local machine, with
 * results, elapsed times and log lines as evidence. A server listens on port 0, the kernel picks a
 * port, and a client connects to the number read back. Where the two ends must act independently,
 * the peer is a forked child whose exit code names the step that failed. The server listens before
 * the fork, so the child's connection can wait in the queue until it is accepted. Several cases
 * depend on the order of closing, resetting and reading.
 */
#include <qx_test/forked_child.h>
#include "log_capture.h"

#include <qx/support/tcp_socket.h>
#include <qx/support/trace.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using qx_test::forked_child_ct;
using qx_test::user_log_ct;
using namespace std::chrono_literals;

namespace {

// An upper limit for slow machines, not an expected delay: accept returns as soon as a client is
// there.
constexpr std::uint32_t kGenerousMs = 10000;

// A port nobody listens on: bound once, then given back.
std::uint16_t free_port() {
    tcp_server_ct server;
    EXPECT_EQ(server.listen(0), 0);
    // Read while the server still listens; leaving the function then gives the port back.
    return server.getPortNum();
}

// Local address (hex, as the kernel shows it) of the socket listening on `port`, or empty.
std::string listening_address(std::uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char wanted[8];
    // Four upper-case hex digits, as in the kernel's table: port 8080 becomes ":1F90".
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    while (std::getline(table, line)) {
        // Finds the colon, and the 8 digits right before it are the IPv4 address. The state must
        // match too, since connections on the same port also have lines here.
        const auto local = line.find(wanted);
        if (local != std::string::npos && line.find(" 0A ") != std::string::npos)  // 0A: listening
            return line.substr(local - 8, 8);
    }
    return {};
}

// Closes with a reset instead of an orderly end.
void reset_and_close(int fd) {
    // Lingering switched on with a time of 0 makes close() drop unsent data and send a reset.
    const linger abort {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
}

}  // namespace

TEST(TcpServer, ListensOnLoopbackUnlessAskedForAllInterfaces) {
    user_log_ct log("tcp-test.log");
    tcp_server_ct server;
    ASSERT_EQ(server.listen(0), 0);
    ASSERT_TRUE(server.isListening());
    const std::uint16_t port = server.getPortNum();
    ASSERT_NE(port, 0);
    EXPECT_EQ(listening_address(port), "0100007F");
    EXPECT_NE(log.text().find("tcp_server_ct.listen(" + std::to_string(port) + ")\r\n"), std::string::npos);

    tcp_server_ct everywhere;
    ASSERT_EQ(everywhere.listen(0, "0.0.0.0"), 0);
    EXPECT_EQ(listening_address(everywhere.getPortNum()), "00000000");

    server.cleanup();
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(server.getPortNum(), 0);
    tcp_server_ct taken;
    ASSERT_EQ(taken.listen(port), 0) << "a port given back is free again at once";
    // `taken` still listens here, which is what makes the second listen fail.
    tcp_server_ct second;
    EXPECT_EQ(second.listen(port), -10048) << "address in use, in the Winsock range";
    EXPECT_FALSE(second.isListening());
}

TEST(TcpServer, AcceptTimesOutWithTheWaitInTheLog) {
    user_log_ct log("tcp-test.log");
    tcp_server_ct server;
    ASSERT_EQ(server.listen(0), 0);
    tcp_socket_ct client;
    const auto start = std::chrono::steady_clock::now();
    // 0 means that the time ran out; a taken connection gives 1.
    EXPECT_EQ(server.accept(client, 1500), 0);
    // The bound lies 100 ms below the wait to allow for timer rounding. There is no upper bound,
    // because a busy machine may wake late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1400ms);
    EXPECT_NE(log.text().find("tcp_server_ct.accept() timeout: 1.500000 sec.\r\n"), std::string::npos);
    EXPECT_TRUE(server.isListening());
}

TEST(TcpSocket, ConnectFailuresAreResults) {
    user_log_ct log("tcp-test.log");
    tcp_socket_ct client;
    const std::uint16_t port = free_port();
    // A refused connection gives plain -1, unlike the -10000 range of the cases below.
    EXPECT_EQ(client.connect("127.0.0.1", port), -1);
    EXPECT_FALSE(client.isConnected());
    EXPECT_NE(log.text().find("tcp_socket_ct.connect(" + std::to_string(port) + "): Unable to connect"),
              std::string::npos);

    const std::string longName(300, 'a');
    EXPECT_EQ(client.connect(longName.c_str(), port), -10063) << "refused, never cut";
    EXPECT_EQ(client.connect(nullptr, port), -10022);
    EXPECT_FALSE(client.isConnected());

    char byte = 0;
    // This socket never connected. Errors lie at -10000 or below, so they can't be confused with 0
    // or with a count.
    EXPECT_LE(client.send(&byte, 1), -10000) << "an error is never a byte count";
    EXPECT_LE(client.recv(&byte, 1), -10000);
}

TEST(TcpSocket, BlocksAndEndsBetweenProcesses) {
    tcp_server_ct server;
    ASSERT_EQ(server.listen(0), 0);
    const std::uint16_t port = server.getPortNum();
    // The child's checks are return codes, because a failed expectation there would not reach the
    // parent's test result. The parent compares the code at the end through wait().
    forked_child_ct peer([&](int report) {
        tcp_socket_ct s;
        if (s.connect("127.0.0.1", port) != 0) return 2;
        const char block[] = "0123456789abcdefghij";  // 20 bytes, sent in three pieces
        if (s.send(block, 7) != 7) return 3;
        // The pauses let the 7, 6 and 7 bytes arrive apart, so a read that returned after the
        // first piece would fail.
        std::this_thread::sleep_for(50ms);
        if (s.send(block + 7, 6) != 6) return 3;
        std::this_thread::sleep_for(50ms);
        if (s.send(block + 13, 7) != 7) return 3;
        char sixty[60];
        std::memset(sixty, 'x', sizeof sixty);
        if (s.send(sixty, 60) != 60) return 4;
        // Sent after the 60 bytes, so the parent measures its "at once" read with the data already
        // on its way.
        forked_child_ct::report(report);
        char wait;
        if (s.read(&wait, 1) != 1) return 5;  // the go-ahead to close
        s.disconnect();
        return 0;
    });
    tcp_socket_ct connection;
    ASSERT_EQ(server.accept(connection, kGenerousMs), 1);
    char block[20];
    // read() goes on until all 20 bytes are there, over three arrivals.
    ASSERT_EQ(connection.read(block, 20), 20);
    EXPECT_EQ(std::memcmp(block, "0123456789abcdefghij", 20), 0);
    ASSERT_TRUE(peer.awaitReport());

    char nothing[4];
    const auto start = std::chrono::steady_clock::now();
    char sixty[60];
    // The timeout of recv_timeout is in seconds, that of accept in milliseconds.
    ASSERT_EQ(connection.recv_timeout(sixty, 60, 2), 60) << "data already waiting is taken at once";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    const auto quiet = std::chrono::steady_clock::now();
    // The child is blocked waiting for its go-ahead, so the line is open but silent: 0 is the
    // timeout, and the connection stays.
    EXPECT_EQ(connection.recv_timeout(nothing, 4, 2), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - quiet, 1900ms);
    EXPECT_TRUE(connection.isConnected());

    // Lets the child close. The read after it then ends through the close and not through a
    // timeout.
    ASSERT_EQ(connection.send("!", 1), 1);
    char hundred[100];
    EXPECT_EQ(connection.read(hundred, 100), 0) << "the peer closed before 100 bytes came";
    EXPECT_TRUE(connection.isConnected()) << "an orderly close leaves the socket";
    EXPECT_EQ(peer.wait(), 0);
}

TEST(TcpSocket, SendAfterResetIsAnErrorWithoutSignal) {
    tcp_server_ct server;
    ASSERT_EQ(server.listen(0), 0);
    const std::uint16_t port = server.getPortNum();
    forked_child_ct peer([&](int) {
        tcp_socket_ct s;
        if (s.connect("127.0.0.1", port) != 0) return 2;
        char byte;
        // Waits for the parent's byte, so the reset can't come before the parent has accepted.
        if (s.read(&byte, 1) != 1) return 3;
        reset_and_close(s.getSocket());
        return 0;
    });
    tcp_socket_ct connection;
    ASSERT_EQ(server.accept(connection, kGenerousMs), 1);
    ASSERT_EQ(connection.send("x", 1), 1);
    // The child has ended here, so its reset is sent before the parent's large sends begin.
    ASSERT_EQ(peer.wait(), 0);
    std::vector<char> block(1 << 20);
    int result = 0;
    // A send may still succeed before the reset is noticed, so up to 100 blocks of 1 MiB are
    // tried. An error or a short count ends the loop, and both are accepted.
    for (int attempt = 0; attempt < 100 && result >= 0; ++attempt) {
        result = connection.send(block.data(), static_cast<int>(block.size()));
        if (result > 0 && result < static_cast<int>(block.size())) break;  // part went before the reset
    }
    EXPECT_TRUE(result == -10054 || (result > 0 && result < static_cast<int>(block.size()))) << result;
    EXPECT_FALSE(connection.isConnected()) << "a send error closes the socket";
}

TEST(TcpServer, SurvivesAClientThatResetsBeforeAcceptAndReplacesTheOldConnection) {
    tcp_server_ct server;
    ASSERT_EQ(server.listen(0), 0);
    const std::uint16_t port = server.getPortNum();
    for (int i = 0; i < 3; ++i) {
        tcp_socket_ct quitter;
        ASSERT_EQ(quitter.connect("127.0.0.1", port), 0);
        reset_and_close(quitter.getSocket());
        // The descriptor was closed directly, so the object is made to give up its number.
        quitter.accept(-1);
    }
    forked_child_ct peer([&](int) {
        tcp_socket_ct first, second;
        if (first.connect("127.0.0.1", port) != 0 || second.connect("127.0.0.1", port) != 0) return 2;
        if (second.send("2", 1) != 1) return 3;
        char byte;
        // `first` stays silent and sees an orderly end, 0, once the server takes the next client
        // into the same connection object.
        return first.read(&byte, 1) == 0 ? 0 : 4;  // closed by the server's re-accept
    });
    tcp_socket_ct connection;
    char byte = 0;
    int accepted = 0;
    // The reset clients may still be taken (their first read then fails); the server goes on.
    while (byte != '2' && accepted < 8) {
        ASSERT_EQ(server.accept(connection, kGenerousMs), 1);
        ++accepted;
        if (connection.recv_timeout(&byte, 1, 1) != 1) byte = 0;
    }
    EXPECT_EQ(byte, '2');
    EXPECT_TRUE(server.isListening());
    EXPECT_EQ(peer.wait(), 0);
}

TEST(TcpSocket, Ipv6Loopback) {
    tcp_server_ct server;
    if (server.listen(0, "::1") != 0) GTEST_SKIP() << "no IPv6 loopback here";
    tcp_socket_ct client, connection;
    // Connecting before accept works in one thread, because the kernel completes the connection
    // from the listen queue.
    ASSERT_EQ(client.connect("::1", server.getPortNum()), 0);
    ASSERT_EQ(server.accept(connection, kGenerousMs), 1);
    ASSERT_EQ(client.send("six", 3), 3);
    char text[3];
    EXPECT_EQ(connection.read(text, 3), 3);
}

// An fd_set of select() ends at descriptor 1023, so waiting on a higher one needs another call
// such as poll().
TEST(TcpSocket, WaitsOnDescriptorsAbove1023) {
    rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    constexpr int kHighDescriptor = 1500;
    if (limit.rlim_max <= kHighDescriptor) GTEST_SKIP() << "the descriptor limit stops below " << kHighDescriptor;
    // The limit is one above the highest number allowed, so 1501 permits descriptor 1500. The hard
    // limit stays, which lets the old value be restored at the end.
    const rlimit raised {kHighDescriptor + 1, limit.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &raised);
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    ASSERT_EQ(::dup2(ends[0], kHighDescriptor), kHighDescriptor);
    ::close(ends[0]);
    tcp_socket_ct high;
    // Hands an existing descriptor to the object, which from then on uses it as its connection.
    high.accept(kHighDescriptor);
    char byte = 0;
    EXPECT_EQ(high.recv_timeout(&byte, 1, 1), 0) << "nothing came: a wait, not a fault";
    ASSERT_EQ(::send(ends[1], "h", 1, 0), 1);
    EXPECT_EQ(high.recv_timeout(&byte, 1, 5), 1);
    EXPECT_EQ(byte, 'h');
    high.disconnect();
    ::close(ends[1]);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}
