/*
 * Codes bitmap records and moves them through a channel: a 12-byte header followed by the pixel
 * rows without fill. Writing computes the layout, verifies the bitmap and sends small records in
 * one piece. Reading is split in two, so that the caller can check the header against the size
 * limit and provide memory before asking for the pixels. The limit is shared by the whole process
 * and applies to received records.
 */
#include "bitmap_record.h"

#include <qx/image/bitmap_ipc.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

namespace qx::image {
namespace {

// Results are ints: (bytes moved - record size) must fit.
constexpr std::int64_t kLargestRecord = INT_MAX;
// Records up to this size go out in one write: a header sent on its own would make the peer wake
// twice for one small record.
constexpr std::size_t kOneWriteBytes = 4096;
// Writes and reads go in pieces the 32-bit transfer functions can carry.
constexpr std::size_t kLargestPiece = 1u << 30;

std::atomic<std::uint32_t> g_limit {QX_BMP_IPC_DEFAULT_LIMIT};

// These are the depths QX_BMP_Verify accepts. The two must stay in step, or a header could be
// taken whose bitmap then fails verification.
bool known_depth(int bitPerPixel) { return (bitPerPixel >= 8 && bitPerPixel <= 16) || bitPerPixel == 24 || bitPerPixel == 32; }

// Lowest byte first, whatever the machine's own order: 258 becomes 02 01 00 00.
void put32(unsigned char* at, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    at[0] = static_cast<unsigned char>(u);
    at[1] = static_cast<unsigned char>(u >> 8);
    at[2] = static_cast<unsigned char>(u >> 16);
    at[3] = static_cast<unsigned char>(u >> 24);
}

std::int32_t get32(const unsigned char* at) {
    // Each byte is widened to unsigned before shifting; as a plain int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                                     static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24);
}

// Sends in pieces and stops at the first short one, so the result is the count of leading bytes
// that went. A block of 2^31 - 1 bytes goes as 2^30 and then 2^30 - 1.
std::size_t write_block(record_channel_it& channel, const unsigned char* data, std::int64_t size) {
    std::size_t done = 0;
    while (static_cast<std::int64_t>(done) < size) {
        const std::size_t piece = std::min<std::size_t>(kLargestPiece, static_cast<std::size_t>(size) - done);
        const std::size_t went = channel.write(data + done, piece);
        done += went;
        if (went < piece) break;
    }
    return done;
}

std::size_t read_block(record_channel_it& channel, unsigned char* data, std::int64_t size) {
    std::size_t done = 0;
    while (static_cast<std::int64_t>(done) < size) {
        const std::size_t piece = std::min<std::size_t>(kLargestPiece, static_cast<std::size_t>(size) - done);
        const std::size_t came = channel.read(data + done, piece);
        done += came;
        // A short piece means the stream has ended or failed, so asking again would bring nothing
        // useful.
        if (came < piece) break;
    }
    return done;
}

}  // namespace

// Rows are counted without fill: 5 x 2 pixels at 24 bits give rowBytes 15, pixelBytes 30 and
// recordBytes 42. On failure, out is left unchanged.
bool record_layout(std::int64_t width, std::int64_t height, int bitPerPixel, record_layout_st& out) {
    if (width < 0 || height < 0 || bitPerPixel < 0) return false;
    std::int64_t row = 0, pixels = 0;
    const std::int64_t pixelBytes = (static_cast<std::int64_t>(bitPerPixel) + 7) >> 3;  // no int overflow at INT_MAX
    if (__builtin_mul_overflow(width, pixelBytes, &row)) return false;
    if (__builtin_mul_overflow(row, height, &pixels)) return false;
    // Leaves room for the header, so that the sum in the next line cannot overflow.
    if (pixels > INT64_MAX - kRecordHeaderBytes) return false;
    out = {row, pixels, pixels + kRecordHeaderBytes};
    return true;
}

bool record_acceptable(const record_header_st& header, record_layout_st& out) {
    if (!record_layout(header.width, header.height, header.bitPerPixel, out)) return false;
    const bool noPixels = header.width == 0 || header.height == 0;
    // Depth 0 passes only without pixels, which lets the record of an empty descriptor be
    // received.
    if (!known_depth(header.bitPerPixel) && !(noPixels && header.bitPerPixel == 0)) return false;
    return out.recordBytes <= static_cast<std::int64_t>(record_limit());
}

std::uint32_t record_size32(const qx_bitmap_st* bmp) {
    if (!bmp) return kRecordHeaderBytes;
    record_layout_st layout {};
    // Negative dimensions count as a bare header, while a size too large to compute is reported as
    // the largest value.
    if (!record_layout(bmp->width, bmp->height, bmp->bitPerPixel, layout)) return bmp->width < 0 || bmp->height < 0 ? kRecordHeaderBytes : UINT32_MAX;
    return layout.recordBytes > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(layout.recordBytes);
}

int record_write(record_channel_it& channel, const qx_bitmap_st* bmp) {
    if (!bmp) return QX_IMG_ERR_NULL;
    record_layout_st layout {};
    if (!record_layout(bmp->width, bmp->height, bmp->bitPerPixel, layout) || layout.recordBytes > kLargestRecord)
        return QX_IMG_ERR_SIZE;
    // Verification is skipped for a record without pixels, because it would refuse the zero width
    // or height that such a record may have.
    if (layout.pixelBytes > 0 && (!bmp->data || QX_BMP_Verify(bmp) != 0))
        return bmp->data ? QX_BMP_Verify(bmp) : QX_IMG_ERR_NULL;
    const auto record = static_cast<int>(layout.recordBytes);
    unsigned char header[kRecordHeaderBytes];
    put32(header, bmp->width);
    put32(header + 4, bmp->height);
    put32(header + 8, bmp->bitPerPixel);
    if (layout.recordBytes <= static_cast<std::int64_t>(kOneWriteBytes)) {
        unsigned char whole[kOneWriteBytes];
        std::memcpy(whole, header, sizeof header);
        // The rowBytes test avoids looping over a large height when there is nothing to copy, and
        // keeps a null data pointer out of memcpy.
        for (std::int64_t y = 0; y < bmp->height && layout.rowBytes > 0; ++y)
            std::memcpy(whole + kRecordHeaderBytes + y * layout.rowBytes, bmp->data + y * bmp->bytePerLine,
                        static_cast<std::size_t>(layout.rowBytes));
        // 0 when all went; a 36-byte record of which 30 bytes were written gives -6.
        return static_cast<int>(channel.write(whole, static_cast<std::size_t>(record))) - record;
    }
    const std::size_t headerSent = channel.write(header, sizeof header);
    if (headerSent != sizeof header) return static_cast<int>(headerSent) - record;
    std::int64_t sent = 0;
    // Rows without fill lie back to back and can go as one block. Otherwise they are sent one by
    // one, so that fill bytes never enter the record. Pixels are certain to exist here, since a
    // bare header is small enough for the single write above.
    if (bmp->bytePerLine == layout.rowBytes) {
        sent = static_cast<std::int64_t>(write_block(channel, bmp->data, layout.pixelBytes));
    } else {
        for (std::int64_t y = 0; y < bmp->height; ++y) {
            const std::size_t went = write_block(channel, bmp->data + y * bmp->bytePerLine, layout.rowBytes);
            if (static_cast<std::int64_t>(went) != layout.rowBytes) break;
            sent += layout.rowBytes;
        }
    }
    return static_cast<int>(kRecordHeaderBytes + sent - layout.recordBytes);
}

std::size_t record_readHeader(record_channel_it& channel, record_header_st& header) {
    unsigned char bytes[kRecordHeaderBytes];
    const std::size_t came = read_block(channel, bytes, sizeof bytes);
    // The header is filled in only when all 12 bytes came; callers must compare the returned count
    // before using it.
    if (came == sizeof bytes) header = {get32(bytes), get32(bytes + 4), get32(bytes + 8)};
    return came;
}

std::int64_t record_readPixels(record_channel_it& channel, const qx_bitmap_st& dst, const record_layout_st& layout) {
    // An empty bitmap may have null data, so it must not reach the reads below.
    if (layout.pixelBytes == 0) return 0;
    if (dst.bytePerLine == layout.rowBytes) return static_cast<std::int64_t>(read_block(channel, dst.data, layout.pixelBytes));
    std::int64_t got = 0;
    for (std::int64_t y = 0; y < dst.height; ++y) {
        // Each row lands at the start of its line, and fill bytes in the destination stay
        // untouched.
        const std::size_t came = read_block(channel, dst.data + y * dst.bytePerLine, layout.rowBytes);
        // The bytes of the broken row are counted too, so the caller can tell exactly how many are
        // missing.
        if (static_cast<std::int64_t>(came) != layout.rowBytes) return got + static_cast<std::int64_t>(came);
        got += layout.rowBytes;
    }
    return got;
}

// Relaxed order is enough, because the limit is a lone value that guards no other data.
std::uint32_t record_limit() { return g_limit.load(std::memory_order_relaxed); }

// 0 restores the default, and larger values are cut to INT_MAX so that the size of an accepted
// record fits the int results. Returns the previous limit, which lets a caller put it back.
std::uint32_t record_setLimit(std::uint32_t bytes) {
    const std::uint32_t wanted = bytes == 0 ? QX_BMP_IPC_DEFAULT_LIMIT : std::min<std::uint32_t>(bytes, INT_MAX);
    return g_limit.exchange(wanted);
}

}  // namespace qx::image
