/*
 * Sends bitmap records from one process to another, once over a pipe and once over loopback TCP,
 * and checks that sizes and pixels arrive intact. A forked child walks the shape list and sends
 * while the parent walks the same list and receives. Both rebuild each bitmap from its shape and a
 * seed counted up from 1, so list order and seed steps must stay equal on both sides. After the
 * last shape the child sends half a record and ends, for which the parent expects a negative
 * result.
 */
#include "bitmap_transport_util.h"

#include <qx/image/bitmap_ipc.h>
#include <qx/image/bitmap_transport.h>
#include <qx/support/ipc_pipe.h>
#include <qx_test/forked_child.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/time.h>

using namespace transport_test;
using qx_test::forked_child_ct;

namespace {

constexpr std::uint32_t kGenerousMs = 20000;

struct shape_st {
    int width, height, bitPerPixel, spare;
};

// Every depth at widths around a vector step, padded and not; records with no pixels; a UHD frame.
std::vector<shape_st> shapes() {
    std::vector<shape_st> out;
    for (int depth : {8, 9, 12, 15, 16, 24, 32})
        for (int width : {1, 17, 641})
            for (int spare : {0, 3}) out.push_back({width, 5, depth, spare});
    out.push_back({0, 0, 0, 0});
    out.push_back({5, 0, 24, 0});
    out.push_back({0, 7, 8, 0});
    out.push_back({3840, 2160, 32, 0});
    out.push_back({3, 2, 24, 3});
    return out;
}

// Labels a failing shape in the trace, for example 17x5x24+3.
std::string describe(const shape_st& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height) + "x" + std::to_string(s.bitPerPixel) + "+" +
           std::to_string(s.spare);
}

// Sends every shape, then `cutShape` cut in the middle of its pixels, and ends the process.
template <class Send> int send_all(Send&& send, const shape_st* cutShape) {
    std::uint32_t seed = 1;
    for (const shape_st& s : shapes()) {
        pattern_bitmap_ct bitmap(s.width, s.height, s.bitPerPixel, s.spare, seed++);
        // Distinct codes tell the stages apart: 2 in the callers for a failed connection, 3 here
        // for a whole record, 4 for the cut one.
        if (send(bitmap.bmp) != 0) return 3;
    }
    if (cutShape) {
        pattern_bitmap_ct bitmap(cutShape->width, cutShape->height, cutShape->bitPerPixel, 0);
        const std::vector<std::uint8_t> record = bitmap.record();
        // Only fills the first parameter; both senders test the raw pointer first and do not read
        // it then.
        qx_bitmap_st half {};
        // The header and half the pixels, written raw; the process ends right after.
        return send(half, &record, record.size() / 2) == 0 ? 0 : 4;
    }
    return 0;
}

template <class Receive> void receive_all(Receive&& receive) {
    std::uint32_t seed = 1;
    for (const shape_st& s : shapes()) {
        SCOPED_TRACE(describe(s));
        pattern_bitmap_ct expected(s.width, s.height, s.bitPerPixel, s.spare, seed++);
        const qx_bitmap_st* got = receive(expected.record().size());
        // A failed assertion leaves receive_all only; the checks after it in the test body still
        // run.
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->width, s.width);
        EXPECT_EQ(got->height, s.height);
        EXPECT_EQ(got->bitPerPixel, s.bitPerPixel);
        // A shape without pixels is built with a null data pointer, so only its header fields are
        // compared.
        if (s.width > 0 && s.height > 0) {
            EXPECT_EQ(rows_of(*got), rows_of(expected.bmp));
        }
    }
}

const shape_st kCut {640, 480, 24, 0};

// Interrupts the process every millisecond with a signal whose handler does nothing and does not
// restart calls, so that sends come back short or interrupted and must be resumed.
class interrupting_timer_ct {
public:
    interrupting_timer_ct() {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        ::sigaction(SIGALRM, &action, nullptr);
        // Interval and first expiry are both 1000 microseconds. A zero first expiry would leave
        // the timer off, which is how the destructor stops it.
        const itimerval every {{0, 1000}, {0, 1000}};
        ::setitimer(ITIMER_REAL, &every, nullptr);
    }
    // The empty handler stays installed, so a late SIGALRM does not end the process through its
    // default action.
    ~interrupting_timer_ct() {
        const itimerval off {};
        ::setitimer(ITIMER_REAL, &off, nullptr);
    }
};

}  // namespace

TEST(BitmapTransportProcesses, PipeRecordsOfEveryShapeAndAVanishingPeer) {
    forked_child_ct sender([&](int) {
        ipc_pipe_ct pipe;
        if (!pipe.create(L"bitmaps") || !pipe.waitToConnect()) return 2;
        // Started once the connection stands, and in the child alone, so it disturbs the sends but
        // neither the connecting nor the parent's reads.
        interrupting_timer_ct interruptions;
        return send_all(
            [&](const qx_bitmap_st& bmp, const std::vector<std::uint8_t>* raw = nullptr, std::size_t rawBytes = 0) {
                if (raw) return pipe.write(raw->data(), static_cast<std::uint32_t>(rawBytes));
                return QX_BMP_ipcWrite(pipe, &bmp);
            },
            &kCut);
    });
    ipc_pipe_ct pipe;
    ASSERT_EQ(pipe.open(L"bitmaps", 1, kGenerousMs), 1);
    ipc_bitmap_ct object;
    receive_all([&](std::size_t) -> const qx_bitmap_st* { return object.ipcReadFrom(pipe) == 0 ? &object : nullptr; });
    const int cut = object.ipcReadFrom(pipe);
    // The whole record is 12 + 921600 = 921612 bytes and 460806 of them arrive, so the result is
    // arrived minus expected, -460806.
    EXPECT_EQ(cut, static_cast<int>((12 + 640 * 480 * 3) / 2 - (12 + 640 * 480 * 3)))
        << "a record cut by the sender's end is a negative result";
    EXPECT_EQ(sender.wait(), 0);
}

TEST(BitmapTransportProcesses, TcpRecordsOfEveryShapeAndAVanishingPeer) {
    tcp_server_ct server;
    // Listening begins before the fork, so the child can connect before the parent reaches accept.
    // Port 0 lets the system pick a free port, which is read back for the child.
    ASSERT_EQ(server.listen(0), 0);
    const std::uint16_t port = server.getPortNum();
    forked_child_ct sender([&](int) {
        tcp_socket_ct socket;
        if (socket.connect("127.0.0.1", port) != 0) return 2;
        tcp_bitmap_ct out;
        interrupting_timer_ct interruptions;
        return send_all(
            [&](const qx_bitmap_st& bmp, const std::vector<std::uint8_t>* raw = nullptr, std::size_t rawBytes = 0) {
                if (raw) return socket.send(raw->data(), static_cast<int>(rawBytes)) == static_cast<int>(rawBytes) ? 0 : 1;
                out.SetInfo(&bmp);
                return out.tcpWriteTo(socket);
            },
            &kCut);
    });
    tcp_socket_ct connection;
    ASSERT_EQ(server.accept(connection, kGenerousMs), 1);
    tcp_bitmap_ct object;
    receive_all([&](std::size_t size) -> const qx_bitmap_st* {
        // The result must equal the record size without line-end fill: 17x5 at 24 bits gives 12 +
        // 255 = 267, whatever the spare bytes.
        return object.tcpReadFrom(connection) == static_cast<int>(size) ? &object : nullptr;
    });
    EXPECT_LT(object.tcpReadFrom(connection), 0);
    EXPECT_EQ(sender.wait(), 0);
}
