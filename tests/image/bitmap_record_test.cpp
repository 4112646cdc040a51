/*
 * Sends bitmaps over connected sockets as records and checks what arrives through three readers:
 * the C function on a plain descriptor, the handle object and the socket object. A record is a
 * 12-byte header with width, height and depth, followed by the rows without padding. A reader
 * checks the header first, then settles on a buffer, then fills it; a refused header or a failed
 * allocation drops the connection. The readers differ in their results, as the C function and the
 * handle object return 0 for a whole record and the socket object returns its byte count. The size
 * limit is shared state, so tests that change it restore it.
 */
#include "bitmap_transport_util.h"
#include "image_test_util.h"

#include <qx/image/bitmap_ipc.h>
#include <qx/image/bitmap_transport.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace transport_test;

namespace {

// Collects up to size bytes, blocking until they arrive or the stream ends.
std::vector<std::uint8_t> received_bytes(int fd, std::size_t size) {
    std::vector<std::uint8_t> out(size);
    std::size_t done = 0;
    while (done < size) {
        // A stream socket may deliver fewer bytes than asked for, so the read is repeated from
        // where the last one stopped.
        const ssize_t n = ::recv(fd, out.data() + done, size - done, 0);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Cutting the result to what arrived makes a short record differ in length instead of ending
    // in zeros.
    out.resize(done);
    return out;
}

}  // namespace

TEST(BitmapRecord, SizesAndTheBytesOnTheWire) {
    pattern_bitmap_ct padded(3, 2, 24, 3);  // 12 bytes per line, 9 of them pixels
    // The header's 12 bytes plus two rows of 9 make 30; the three spare bytes per line do not
    // count.
    EXPECT_EQ(QX_BMP_ipcGetSize(&padded.bmp), 30u);
    EXPECT_EQ(QX_BMP_ipcGetSize(nullptr), 12u);
    qx_bitmap_st empty {};
    EXPECT_EQ(QX_BMP_ipcGetSize(&empty), 12u);
    // This size does not fit in 32 bits. The result sticks at the maximum, since a wrapped value
    // could pass for a small record.
    qx_bitmap_st huge {INT_MAX, INT_MAX, 32, 0, nullptr, nullptr};
    EXPECT_EQ(QX_BMP_ipcGetSize(&huge), UINT32_MAX);

    socket_pair_ct pair;
    ASSERT_EQ(QX_BMP_ipcWrite(pair.handle(1), &padded.bmp), 0);
    EXPECT_EQ(received_bytes(pair.ends[0], 30), padded.record()) << "rows go without their fill";

    // With no rows there is nothing to read from data, so a null pointer is accepted and the
    // header still carries the width. The line length is not sent.
    qx_bitmap_st headerOnly {5, 0, 24, 15, nullptr, nullptr};
    ASSERT_EQ(QX_BMP_ipcWrite(pair.handle(1), &headerOnly), 0);
    EXPECT_EQ(received_bytes(pair.ends[0], 12), header(5, 0, 24));

    EXPECT_EQ(QX_BMP_ipcWrite(pair.handle(1), nullptr), QX_IMG_ERR_NULL);
    qx_bitmap_st negative {-3, 2, 24, 9, padded.bmp.data, padded.bmp.dataEnd};
    EXPECT_EQ(QX_BMP_ipcWrite(pair.handle(1), &negative), QX_IMG_ERR_SIZE);
    // Three 24-bit pixels need 9 bytes, one more than this line claims to have.
    qx_bitmap_st shortLine = padded.bmp;
    shortLine.bytePerLine = 8;
    EXPECT_EQ(QX_BMP_ipcWrite(pair.handle(1), &shortLine), QX_IMG_ERR_LINE) << "a broken descriptor is never read past";
    // The handle is no valid socket, so nothing goes out and the result is minus the 30 bytes
    // still missing.
    EXPECT_EQ(QX_BMP_ipcWrite(reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)), &padded.bmp), -30);
}

TEST(BitmapRecord, ReceiversReuseBuffersAndKeepTheirLayout) {
    socket_pair_ct pair;
    ipc_bitmap_ct object;
    pattern_bitmap_ct big(16, 16, 8, 0);
    ASSERT_EQ(QX_BMP_ipcWrite(pair.handle(1), &big.bmp), 0);
    ASSERT_EQ(object.ipcReadFrom(pair.handle(0)), 0);
    EXPECT_EQ(object.IsAllocated(), 256);
    EXPECT_EQ(object.bytePerLine, 16);
    EXPECT_EQ(rows_of(object), rows_of(big.bmp));
    const std::uint8_t* buffer = object.data;

    pattern_bitmap_ct small(8, 8, 8, 2, 9);
    ASSERT_EQ(QX_BMP_ipcWrite(pair.handle(1), &small.bmp), 0);
    ASSERT_EQ(object.ipcReadFrom(pair.handle(0)), 0);
    EXPECT_EQ(object.data, buffer) << "the larger buffer is reused";
    EXPECT_EQ(object.IsAllocated(), 256);
    EXPECT_EQ(object.width, 8);
    // The sender's lines were 10 bytes long, but the receiver packs its rows to 8.
    EXPECT_EQ(object.bytePerLine, 8);
    EXPECT_EQ(rows_of(object), rows_of(small.bmp));

    // A C descriptor of the record's layout takes the pixels in place, padded lines and all.
    qx_bitmap_st own {};
    // Alignment 16 doubles the 8-byte line. Width, height and depth still match the record, and
    // these decide whether the buffer is kept.
    ASSERT_GT(QX_BMP_Alloc(&own, 8, 8, 8, 16), 0);
    const std::uint8_t* ownData = own.data;
    ASSERT_EQ(QX_BMP_ipcWrite(pair.handle(1), &small.bmp), 0);
    ASSERT_EQ(QX_BMP_ipcRead(pair.handle(0), &own), 0);
    EXPECT_EQ(own.data, ownData);
    EXPECT_EQ(own.bytePerLine, 16);
    EXPECT_EQ(rows_of(own), rows_of(small.bmp));
    // Another layout replaces the buffer with an unpadded one.
    pattern_bitmap_ct other(3, 2, 24, 3);
    ASSERT_EQ(QX_BMP_ipcWrite(pair.handle(1), &other.bmp), 0);
    ASSERT_EQ(QX_BMP_ipcRead(pair.handle(0), &own), 0);
    // Received rows are packed, 3 * 3 = 9 bytes, where the default alignment would have made 12.
    EXPECT_EQ(own.bytePerLine, 9);
    EXPECT_EQ(rows_of(own), rows_of(other.bmp));
    // A header-only record leaves an empty bitmap of the record's sizes.
    qx_bitmap_st headerOnly {7, 0, 8, 7, nullptr, nullptr};
    ASSERT_EQ(QX_BMP_ipcWrite(pair.handle(1), &headerOnly), 0);
    ASSERT_EQ(QX_BMP_ipcRead(pair.handle(0), &own), 0);
    EXPECT_EQ(own.width, 7);
    EXPECT_EQ(own.height, 0);
    EXPECT_EQ(own.data, nullptr);
    QX_BMP_Free(&own);
}

TEST(BitmapRecord, PixelsNeverLandInMemoryTheObjectDoesNotOwn) {
    socket_pair_ct pair;
    pattern_bitmap_ct sent(4, 4, 8, 0, 5);
    pattern_bitmap_ct foreign(4, 4, 8, 0, 77);
    const std::vector<std::uint8_t> before = foreign.bytes;

    // A plain descriptor of this layout would be filled in place, so the object must look at its
    // ownership before it accepts the buffer.
    ipc_bitmap_ct view(&foreign.bmp);  // same layout as the record
    ASSERT_EQ(QX_BMP_ipcWrite(pair.handle(1), &sent.bmp), 0);
    ASSERT_EQ(view.ipcReadFrom(pair.handle(0)), 0);
    EXPECT_GT(view.IsAllocated(), 0) << "the view was replaced by a buffer of its own";
    EXPECT_NE(view.data, foreign.bmp.data);
    EXPECT_EQ(rows_of(view), rows_of(sent.bmp));

    tcp_socket_ct socket;
    socket.accept(pair.ends[0]);
    // The socket now owns this end. Marking it -1 keeps the pair from closing the same descriptor
    // again.
    pair.ends[0] = -1;
    tcp_bitmap_ct otherLayout(&foreign.bmp);
    pattern_bitmap_ct wide(9, 3, 24, 0);
    ASSERT_EQ(QX_BMP_ipcWrite(pair.handle(1), &wide.bmp), 0);
    // Three rows of 9 * 3 = 27 bytes make 81, and the header adds 12.
    ASSERT_EQ(otherLayout.tcpReadFrom(socket), 12 + 81);  // the view's memory is not freed either

    ipc_bitmap_ct attached;
    attached.Attach(&foreign.bmp);
    // The first pair's reading end belongs to the socket by now, so the handle reader gets a new
    // pair.
    socket_pair_ct second;
    ASSERT_EQ(QX_BMP_ipcWrite(second.handle(1), &sent.bmp), 0);
    // 12 is the header alone: it was consumed and the 16 pixel bytes were not stored. Callers must
    // not take this positive result for success, which is 0 here.
    EXPECT_EQ(attached.ipcReadFrom(second.handle(0)), 12) << "an attached descriptor takes no pixels";
    // Compared at the end, so it covers the equal view, the view of another layout and the
    // attached descriptor.
    EXPECT_EQ(foreign.bytes, before);
}

TEST(BitmapRecord, TcpResultsCountBytes) {
    socket_pair_ct pair;
    tcp_socket_ct sender, receiver;
    sender.accept(pair.ends[1]);
    receiver.accept(pair.ends[0]);
    pair.ends[0] = pair.ends[1] = -1;
    tcp_bitmap_ct out, in;
    pattern_bitmap_ct source(3, 2, 24, 3);
    // The sending object only views the source, so it can send pixels it does not own.
    out.SetInfo(&source.bmp);
    EXPECT_EQ(out.tcpGetSize(), 30u);
    ASSERT_EQ(out.tcpWriteTo(sender), 0);
    EXPECT_EQ(in.tcpReadFrom(receiver), 30);
    EXPECT_EQ(rows_of(in), rows_of(source.bmp));
    sender.disconnect();
    // Zero means a close exactly between two records; a close inside a record gives a negative
    // count.
    EXPECT_EQ(in.tcpReadFrom(receiver), 0) << "the peer closed between records";
}

// Headers a reader must refuse before it allocates anything: the bitmap stays as it was and the
// connection is dropped.
struct hostile_case_st {
    const char* name;
    // These go into the header unchanged, including values that no real bitmap could have.
    std::int32_t width, height, bitPerPixel;
};

// Runs a table row through the three readers, starting from both empty and filled targets, because
// a refusal must leave either kind untouched.
class HostileHeader : public ::testing::TestWithParam<hostile_case_st> {};

TEST_P(HostileHeader, IsRefusedBeforeAllocation) {
    const hostile_case_st& c = GetParam();
    std::vector<std::uint8_t> bytes = header(c.width, c.height, c.bitPerPixel);
    bytes.resize(bytes.size() + 64, 0xAB);  // a few pixels follow, as a real sender's would

    {  // the C function, on a descriptor that holds a buffer
        socket_pair_ct pair;
        pair.feed(bytes);
        qx_bitmap_st bmp {};
        ASSERT_GT(QX_BMP_Alloc(&bmp, 2, 2, 8, 1), 0);
        // A full copy of the descriptor, so the comparison also notices a replaced pointer or a
        // changed line length.
        const qx_bitmap_st before = bmp;
        EXPECT_EQ(QX_BMP_ipcRead(pair.handle(0), &bmp), QX_BMP_IPC_REFUSED);
        EXPECT_EQ(std::memcmp(&bmp, &before, sizeof bmp), 0);
        // After a refused header the start of the next record cannot be found, so the stream is of
        // no further use.
        EXPECT_TRUE(pair.dropped());
        QX_BMP_Free(&bmp);
    }
    {  // the handle object, empty
        socket_pair_ct pair;
        pair.feed(bytes);
        ipc_bitmap_ct object;
        EXPECT_EQ(object.ipcReadFrom(pair.handle(0)), QX_BMP_IPC_REFUSED);
        EXPECT_EQ(object.IsAllocated(), 0);
        EXPECT_EQ(object.data, nullptr);
        EXPECT_TRUE(pair.dropped());
    }
    {  // the socket object, holding a buffer
        socket_pair_ct pair;
        pair.feed(bytes);
        tcp_socket_ct socket;
        socket.accept(pair.ends[0]);
        pair.ends[0] = -1;
        tcp_bitmap_ct object;
        ASSERT_EQ(object.Allocate(4, 4, 8, 1, nullptr), 16);
        EXPECT_EQ(object.tcpReadFrom(socket), QX_BMP_IPC_REFUSED);
        EXPECT_EQ(object.IsAllocated(), 16);
        EXPECT_EQ(object.width, 4);
        EXPECT_FALSE(socket.isConnected());
    }
}

// Several sizes sit on arithmetic edges. 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and
// would look empty. 46341 squared is 2147488281, just above INT_MAX. The row just over the limit
// makes 268435445 pixel bytes plus 12, one more than 256 MiB. The last row has no pixels, so depth
// is checked even for a bare header.
INSTANTIATE_TEST_SUITE_P(Table, HostileHeader, ::testing::Values(
    hostile_case_st {"negative_width", -1, 10, 8},
    hostile_case_st {"negative_height", 10, -1, 8},
    hostile_case_st {"both_negative", -2, -2, 24},
    hostile_case_st {"smallest_width", INT_MIN, 1, 8},
    hostile_case_st {"smallest_height", 1, INT_MIN, 32},
    hostile_case_st {"negative_header_only", -5, 0, 8},
    hostile_case_st {"product_over_32_bits", 65536, 65536, 8},
    hostile_case_st {"row_times_height_over_31_bits", 46341, 46341, 8},
    hostile_case_st {"product_over_64_bits", INT_MAX, INT_MAX, 32},
    hostile_case_st {"largest_row", INT_MAX, 1, 32},
    hostile_case_st {"largest_height", 1, INT_MAX, 8},
    hostile_case_st {"just_over_the_limit", 1, 256 * 1024 * 1024 - 11, 8},
    hostile_case_st {"uhd_frames_stacked", 3840, 2160 * 9, 32},
    hostile_case_st {"depth_zero_with_pixels", 4, 4, 0},
    hostile_case_st {"depth_one", 4, 4, 1},
    hostile_case_st {"depth_seven", 4, 4, 7},
    hostile_case_st {"depth_seventeen", 4, 4, 17},
    hostile_case_st {"depth_twenty_three", 4, 4, 23},
    hostile_case_st {"depth_twenty_five", 4, 4, 25},
    hostile_case_st {"depth_thirty_one", 4, 4, 31},
    hostile_case_st {"depth_thirty_three", 4, 4, 33},
    hostile_case_st {"depth_sixty_four", 4, 4, 64},
    hostile_case_st {"depth_negative", 4, 4, -8},
    hostile_case_st {"depth_largest", 4, 4, INT_MAX},
    hostile_case_st {"depth_unknown_header_only", 0, 0, 12345}),
    [](const ::testing::TestParamInfo<hostile_case_st>& info) { return std::string(info.param.name); });

TEST(BitmapRecord, TheLimitIsASetting) {
    // The setter returns the limit it replaces, which is how the test reads the current value and
    // later restores it.
    const std::uint32_t previous = QX_BMP_ipcSetRecordLimit(1000);
    EXPECT_EQ(previous, QX_BMP_IPC_DEFAULT_LIMIT);
    socket_pair_ct pair;
    // The limit includes the header: 988 + 12 is exactly 1000 and passes, 989 + 12 is one too
    // many.
    pattern_bitmap_ct fits(988, 1, 8, 0), over(989, 1, 8, 0);
    ASSERT_EQ(QX_BMP_ipcWrite(pair.handle(1), &fits.bmp), 0);
    ipc_bitmap_ct object;
    EXPECT_EQ(object.ipcReadFrom(pair.handle(0)), 0);
    ASSERT_EQ(QX_BMP_ipcWrite(pair.handle(1), &over.bmp), 0);
    EXPECT_EQ(object.ipcReadFrom(pair.handle(0)), QX_BMP_IPC_REFUSED);
    // Zero selects the default again, as the next call's result shows.
    EXPECT_EQ(QX_BMP_ipcSetRecordLimit(0), 1000u);
    // A value above INT_MAX is lowered to it, so an accepted record's size fits in the int
    // results.
    EXPECT_EQ(QX_BMP_ipcSetRecordLimit(UINT32_MAX), QX_BMP_IPC_DEFAULT_LIMIT);
    EXPECT_EQ(QX_BMP_ipcSetRecordLimit(previous), static_cast<std::uint32_t>(INT_MAX));
}

// The record has 12 + 3 * 15 = 57 bytes, so the cuts run from 0 to 56 and no pass sends it whole.
TEST(BitmapRecord, ARecordCutAnywhereIsAShortResult) {
    pattern_bitmap_ct source(5, 3, 24, 1);
    const std::vector<std::uint8_t> whole = source.record();
    const int size = static_cast<int>(whole.size());
    for (int cut = 0; cut < size; ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + cut);
        {
            socket_pair_ct pair;
            pair.feed(part);
            // Closing the sending end gives the reader an end of stream; otherwise it would wait
            // for the missing bytes.
            pair.closeEnd(1);
            qx_bitmap_st bmp {};
            const int result = QX_BMP_ipcRead(pair.handle(0), &bmp);
            // The C function has one code for an incomplete header. Later cuts give minus the
            // missing bytes: a cut at 20 returns 20 - 57 = -37.
            EXPECT_EQ(result, cut < 12 ? QX_BMP_IPC_HEADER_SHORT : cut - size);
            QX_BMP_Free(&bmp);
        }
        {
            socket_pair_ct pair;
            pair.feed(part);
            pair.closeEnd(1);
            ipc_bitmap_ct object;
            // This reader counts the header's missing bytes too, so a cut at 5 returns -7.
            EXPECT_EQ(object.ipcReadFrom(pair.handle(0)), cut < 12 ? cut - 12 : cut - size);
        }
        {
            socket_pair_ct pair;
            pair.feed(part);
            pair.closeEnd(1);
            tcp_socket_ct socket;
            socket.accept(pair.ends[0]);
            pair.ends[0] = -1;
            tcp_bitmap_ct object;
            const int result = object.tcpReadFrom(socket);
            // With no byte received the close lies between records, which this reader reports as
            // 0.
            if (cut == 0) EXPECT_EQ(result, 0);
            else EXPECT_EQ(result, cut < 12 ? cut - 12 : cut - size);
        }
    }
}

TEST(BitmapRecord, NoMemoryForThePixelsIsAFailureThatDropsTheConnection) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizer allocators abort instead of failing";
#else
    // The default limit would refuse this header first, so it is raised to let the reader get as
    // far as the allocation.
    const std::uint32_t previous = QX_BMP_ipcSetRecordLimit(INT_MAX);
    // 32768 * 49152 = 1610612736 bytes stays below INT_MAX, so the size is valid and only the
    // memory is lacking.
    const std::vector<std::uint8_t> bytes = header(1 << 15, 3 << 14, 8);  // 1.5 GiB of pixels
    // The cap stays in force until the end of the test and so covers the three readers below.
    image_test::AddressSpaceCap cap(256 << 20);
    {
        socket_pair_ct pair;
        pair.feed(bytes);
        qx_bitmap_st bmp {};
        EXPECT_EQ(QX_BMP_ipcRead(pair.handle(0), &bmp), QX_IMG_ERR_NOMEM);
        EXPECT_EQ(bmp.data, nullptr);
        EXPECT_TRUE(pair.dropped());
    }
    {
        socket_pair_ct pair;
        pair.feed(bytes);
        ipc_bitmap_ct object;
        EXPECT_EQ(object.ipcReadFrom(pair.handle(0)), QX_IMG_ERR_NOMEM);
        EXPECT_EQ(object.IsAllocated(), 0);
        EXPECT_TRUE(pair.dropped());
    }
    {
        socket_pair_ct pair;
        pair.feed(bytes);
        tcp_socket_ct socket;
        socket.accept(pair.ends[0]);
        pair.ends[0] = -1;
        tcp_bitmap_ct object;
        EXPECT_EQ(object.tcpReadFrom(socket), QX_IMG_ERR_NOMEM) << "never a count that passes for a whole record";
        EXPECT_FALSE(socket.isConnected());
    }
    QX_BMP_ipcSetRecordLimit(previous);
#endif
}
