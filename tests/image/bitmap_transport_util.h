// Helpers of the bitmap transport tests: connected socket pairs, raw records and pattern bitmaps.
#pragma once

#include <qx/image/bitmap.h>

#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace transport_test {

// Both ends of a local stream connection, closed when it goes.
struct socket_pair_ct {
    int ends[2] = {-1, -1};
    socket_pair_ct() { ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends); }
    ~socket_pair_ct() {
        closeEnd(0);
        closeEnd(1);
    }
    socket_pair_ct(const socket_pair_ct&) = delete;
    socket_pair_ct& operator=(const socket_pair_ct&) = delete;
    void* handle(int end) const { return reinterpret_cast<void*>(static_cast<std::intptr_t>(ends[end])); }
    void closeEnd(int end) {
        if (ends[end] >= 0) ::close(ends[end]);
        ends[end] = -1;
    }
    // Writes raw bytes into end 1, to be read from end 0.
    void feed(const std::vector<std::uint8_t>& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(ends[1], bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    // True when end 1 sees its peer shut down (the reader dropped the connection).
    bool dropped() const {
        char byte;
        return ::recv(ends[1], &byte, 1, MSG_DONTWAIT) == 0;
    }
};

inline void put32(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

inline std::vector<std::uint8_t> header(std::int32_t width, std::int32_t height, std::int32_t bitPerPixel) {
    std::vector<std::uint8_t> out;
    put32(out, width);
    put32(out, height);
    put32(out, bitPerPixel);
    return out;
}

// A bitmap over its own bytes, `spare` fill bytes at each line end, position-coded pixels.
struct pattern_bitmap_ct {
    std::vector<std::uint8_t> bytes;
    qx_bitmap_st bmp {};
    pattern_bitmap_ct(int width, int height, int bitPerPixel, int spare, std::uint32_t seed = 1) {
        const int row = width * ((bitPerPixel + 7) / 8);
        const int line = row + spare;
        bytes.assign(static_cast<std::size_t>(line) * static_cast<std::size_t>(height), 0xEE);
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < row; ++i)
                bytes[static_cast<std::size_t>(y) * line + i] = static_cast<std::uint8_t>((i * 31 + y * 17 + seed) ^ (i >> 8));
        QX_BMP_SetInfo(&bmp, width, height, bitPerPixel, line, bytes.empty() ? nullptr : bytes.data());
    }
    // The record the bitmap makes: header and rows without fill.
    std::vector<std::uint8_t> record() const {
        std::vector<std::uint8_t> out = header(bmp.width, bmp.height, bmp.bitPerPixel);
        const int row = bmp.width * ((bmp.bitPerPixel + 7) / 8);
        for (int y = 0; y < bmp.height; ++y) out.insert(out.end(), bmp.data + y * bmp.bytePerLine, bmp.data + y * bmp.bytePerLine + row);
        return out;
    }
};

// The pixels of `bmp` without line-end fill.
inline std::vector<std::uint8_t> rows_of(const qx_bitmap_st& bmp) {
    std::vector<std::uint8_t> out;
    const int row = bmp.width * ((bmp.bitPerPixel + 7) / 8);
    for (int y = 0; y < bmp.height; ++y) out.insert(out.end(), bmp.data + y * bmp.bytePerLine, bmp.data + y * bmp.bytePerLine + row);
    return out;
}

}  // namespace transport_test
