// Fuzz target of the bitmap record readers: arbitrary bytes arrive on a connected socket and are
// read record after record by QX_BMP_ipcRead, ipc_bitmap_ct or tcp_bitmap_ct (the first byte picks
// the reader and what the receiving bitmap holds before). No input may fault, leak or allocate
// past the record limit; a record that came whole holds exactly the bytes sent.
#include <qx/image/bitmap_ipc.h>
#include <qx/image/bitmap_transport.h>

#include "fuzz_support.h"

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Small enough that hostile headers inside it are cheap to allocate, large enough for real rows.
constexpr uint32_t kFuzzRecordLimit = 1u << 20;
constexpr int kMostRecords = 64;

void* handle_of(int fd) { return reinterpret_cast<void*>(static_cast<intptr_t>(fd)); }

int32_t le32(const uint8_t* at) {
    return static_cast<int32_t>(at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24);
}

// The pixel rows (without fill) of a bitmap.
std::vector<uint8_t> rows_of(const qx_bitmap_st& bmp) {
    std::vector<uint8_t> out;
    const size_t row = static_cast<size_t>(bmp.width) * static_cast<size_t>((bmp.bitPerPixel + 7) / 8);
    for (int y = 0; y < bmp.height; ++y) out.insert(out.end(), bmp.data + y * bmp.bytePerLine, bmp.data + y * bmp.bytePerLine + row);
    return out;
}

// Checks a record that came whole against the bytes at `offset` of the stream; returns its size.
size_t check_whole(const qx_bitmap_st& bmp, const uint8_t* stream, size_t size, size_t offset) {
    fuzz_check(offset + 12 <= size);
    fuzz_check(le32(stream + offset) == bmp.width && le32(stream + offset + 4) == bmp.height &&
               le32(stream + offset + 8) == bmp.bitPerPixel);
    const std::vector<uint8_t> rows = bmp.width > 0 && bmp.height > 0 ? rows_of(bmp) : std::vector<uint8_t>();
    fuzz_check(offset + 12 + rows.size() <= size);
    fuzz_check(rows.empty() || std::memcmp(rows.data(), stream + offset + 12, rows.size()) == 0);
    return 12 + rows.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int mode = data[0];
    const uint8_t* stream = data + 1;
    const size_t streamSize = size - 1;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
    const int buffer = static_cast<int>(streamSize + 4096);
    ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ::setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    size_t sent = 0;
    while (sent < streamSize) {
        const ssize_t n = ::send(ends[1], stream + sent, streamSize - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    ::close(ends[1]);
    QX_BMP_ipcSetRecordLimit(kFuzzRecordLimit);

    // What the receiver holds before: nothing, its own buffer, or a view of memory it must not touch.
    std::vector<uint8_t> foreign(64, 0x5A);
    const std::vector<uint8_t> foreignBefore = foreign;
    size_t offset = 0;
    switch (mode % 3) {
    case 0: {
        qx_bitmap_st bmp {};
        if (mode & 4) QX_BMP_Alloc(&bmp, 4, 4, 8, 1);
        for (int i = 0; i < kMostRecords; ++i) {
            const int result = QX_BMP_ipcRead(handle_of(ends[0]), &bmp);
            if (result != 0) break;
            offset += check_whole(bmp, stream, sent, offset);
        }
        QX_BMP_Free(&bmp);
        break;
    }
    case 1: {
        ipc_bitmap_ct object;
        if (mode & 4) object.Allocate(4, 4, 8, 1, nullptr);
        if (mode & 8) object.SetInfo(4, 4, 8, 4, foreign.data());
        for (int i = 0; i < kMostRecords; ++i) {
            const int result = object.ipcReadFrom(handle_of(ends[0]));
            if (result != 0) break;
            offset += check_whole(object, stream, sent, offset);
        }
        break;
    }
    default: {
        tcp_socket_ct socket;
        socket.accept(ends[0]);
        ends[0] = -1;
        tcp_bitmap_ct object;
        if (mode & 4) object.Allocate(4, 4, 8, 1, nullptr);
        const qx_bitmap_st attached {4, 4, 8, 4, foreign.data(), foreign.data() + 16};
        if (mode & 8) object.Attach(&attached);
        for (int i = 0; i < kMostRecords; ++i) {
            const int result = object.tcpReadFrom(socket);
            if (result <= 0 || result != static_cast<int>(object.tcpGetSize())) break;
            offset += check_whole(object, stream, sent, offset);
        }
        break;
    }
    }
    fuzz_check(foreign == foreignBefore);
    if (ends[0] >= 0) ::close(ends[0]);
    return 0;
}
