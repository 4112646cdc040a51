// The bitmap record shared by the handle and socket forms: header coding and checks, and the
// pixel rows moved through a channel. A received header is outside input: every size is checked
// in 64 bits against the record limit before anything is allocated.
#pragma once

#include <qx/image/bitmap.h>

#include <cstddef>
#include <cstdint>

namespace qx::image {

constexpr int kRecordHeaderBytes = 12;

// One end of a connection as the record code sees it. Used by the thread moving the record.
class record_channel_it {
public:
    virtual ~record_channel_it() = default;
    // Writes all bytes; returns how many went (fewer after a failure).
    virtual std::size_t write(const void* data, std::size_t size) = 0;
    // Reads all bytes; returns how many came (fewer when the stream ended or failed).
    virtual std::size_t read(void* data, std::size_t size) = 0;
    // Makes the connection unusable after a record that cannot be taken.
    virtual void drop() = 0;
};

struct record_header_st {
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitPerPixel;
};

// What a header describes; all in 64 bits.
struct record_layout_st {
    std::int64_t rowBytes;
    std::int64_t pixelBytes;
    std::int64_t recordBytes;
};

// The layout of the record of width x height pixels of that depth; false when the sizes are
// negative or the product does not fit in 63 bits.
bool record_layout(std::int64_t width, std::int64_t height, int bitPerPixel, record_layout_st& out);
// A received header we take: sizes not negative, a known depth (any of 0 and the known ones for a
// record without pixels), the record within the process's limit.
bool record_acceptable(const record_header_st& header, record_layout_st& out);

// The record size of a descriptor, for the GetSize functions (12 for null).
std::uint32_t record_size32(const qx_bitmap_st* bmp);
// Writes the record of `bmp`: 0 or (bytes written - record size); the refusals of QX_BMP_ipcWrite.
int record_write(record_channel_it& channel, const qx_bitmap_st* bmp);

// Reads the header; returns the bytes that came (12 when whole).
std::size_t record_readHeader(record_channel_it& channel, record_header_st& header);
// Reads the pixel rows into `dst`, which has the layout's width, height and depth and rows of at
// least rowBytes; returns the bytes that came, stopping at the first short row.
std::int64_t record_readPixels(record_channel_it& channel, const qx_bitmap_st& dst, const record_layout_st& layout);

// The process-wide limit on received records.
std::uint32_t record_limit();
std::uint32_t record_setLimit(std::uint32_t bytes);

}  // namespace qx::image
