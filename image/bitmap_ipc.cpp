// Bitmap records on raw handles: the C functions and ipc_bitmap_ct.
#include <qx/image/bitmap_ipc.h>
#include <qx/image/bitmap_transport.h>
#include <qx/support/ipc_transfer.h>

#include "bitmap_receive.h"
#include "bitmap_record.h"
#include <platform/export_guard.h>

#include <climits>
#include <cstdlib>

using namespace qx::image;
using qx::platform::guarded;

namespace {

// A pipe, socket or file handle. Used by the thread moving the record.
class handle_channel_ct final : public record_channel_it {
public:
    // The handle is borrowed: destroying the channel does not close it.
    explicit handle_channel_ct(void* handle) : m_handle(handle) {}
    std::size_t write(const void* data, std::size_t size) override {
        // The narrowing loses nothing, because the record code hands over pieces of at most 1 <<
        // 30 bytes.
        return QX_IPC_Write(m_handle, data, static_cast<std::uint32_t>(size));
    }
    std::size_t read(void* data, std::size_t size) override {
        return QX_IPC_Read(m_handle, data, static_cast<std::uint32_t>(size));
    }
    void drop() override { QX_IPC_Drop(m_handle); }

private:
    void* m_handle;
};

// The descriptor keeps its buffer when it already has the record's layout and a valid one.
bool reusable(const qx_bitmap_st& bmp, const record_header_st& header) {
    // Verification would refuse a zero width or height, so a descriptor without data is accepted
    // only for a record without pixels.
    return bmp.width == header.width && bmp.height == header.height && bmp.bitPerPixel == header.bitPerPixel &&
           (bmp.data ? QX_BMP_Verify(&bmp) == 0 : (header.width == 0 || header.height == 0));
}

// Returns 0 for a whole record, otherwise an error code or minus the number of missing bytes. A 4
// x 2 record at 24 bits is 12 + 24 = 36 bytes; if only 20 pixel bytes come, the result is 12 + 20
// - 36 = -4.
int read_record(void* handle, qx_bitmap_st* bmp) {
    if (!bmp) return QX_IMG_ERR_NULL;
    handle_channel_ct channel(handle);
    record_header_st header {};
    // The descriptor is still untouched when the header comes up short.
    if (record_readHeader(channel, header) != kRecordHeaderBytes) return QX_BMP_IPC_HEADER_SHORT;
    record_layout_st layout {};
    if (!record_acceptable(header, layout)) {
        // The pixel bytes of a refused record would still be in the stream, and a later read would
        // take them for a header. The connection is therefore given up.
        channel.drop();
        return QX_BMP_IPC_REFUSED;
    }
    if (!reusable(*bmp, header)) {
        // The old buffer is released with free, so the caller must pass a descriptor that is empty
        // or holds malloc memory.
        QX_BMP_Free(bmp);
        unsigned char* data = nullptr;
        if (layout.pixelBytes > 0) {
            // This has to be malloc, because QX_BMP_Free releases the buffer with free.
            data = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(layout.pixelBytes)));
            if (!data) {
                channel.drop();
                return QX_IMG_ERR_NOMEM;
            }
        }
        QX_BMP_SetInfo(bmp, header.width, header.height, header.bitPerPixel, static_cast<int>(layout.rowBytes), data);
    }
    const std::int64_t got = record_readPixels(channel, *bmp, layout);
    return static_cast<int>(kRecordHeaderBytes + got - layout.recordBytes);
}

}  // namespace

extern "C" {

uint32_t QX_BMP_ipcGetSize(const qx_bitmap_st* bmp) { return record_size32(bmp); }

int QX_BMP_ipcWrite(void* handle, const qx_bitmap_st* bmp) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] {
        handle_channel_ct channel(handle);
        return record_write(channel, bmp);
    });
}

int QX_BMP_ipcRead(void* handle, qx_bitmap_st* bmp) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] { return read_record(handle, bmp); });
}

uint32_t QX_BMP_ipcSetRecordLimit(uint32_t bytes) { return record_setLimit(bytes); }

}

std::uint32_t ipc_bitmap_ct::ipcGetSize() const { return record_size32(this); }

int ipc_bitmap_ct::ipcWriteTo(void* handle) const { return QX_BMP_ipcWrite(handle, this); }

// Unlike the C function, a cut header is measured against the object's own record size from before
// the call. An empty object counts 12 bytes, so 5 header bytes give 5 - 12 = -7.
int ipc_bitmap_ct::ipcReadFrom(void* handle) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] {
        handle_channel_ct channel(handle);
        const record_receipt_st receipt = record_receiveInto(channel, *this);
        // This comes first, because these outcomes read no pixels and have fixed results that the
        // byte arithmetic below would not give.
        if (const int refusal = record_refusal(receipt)) return refusal;
        if (receipt.outcome == receipt_et::headerCut)
            return static_cast<int>(static_cast<std::int64_t>(receipt.headerBytes) - receipt.recordBytes);
        return static_cast<int>(kRecordHeaderBytes + receipt.pixelBytes - receipt.recordBytes);
    });
}
