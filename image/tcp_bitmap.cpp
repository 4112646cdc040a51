// Bitmap records on a connected TCP socket: tcp_bitmap_ct.
#include <qx/image/bitmap_transport.h>

#include "bitmap_receive.h"
#include "bitmap_record.h"
#include <platform/export_guard.h>

#include <algorithm>
#include <climits>

using namespace qx::image;
using qx::platform::guarded;

namespace {

// One tcp_socket_ct; remembers how the last read ended. Used by the thread moving the record.
class socket_channel_ct final : public record_channel_it {
public:
    explicit socket_channel_ct(tcp_socket_ct& socket) : m_socket(socket) {}
    std::size_t write(const void* data, std::size_t size) override {
        const int sent = m_socket.send(data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
        return sent > 0 ? static_cast<std::size_t>(sent) : 0;
    }
    std::size_t read(void* data, std::size_t size) override {
        auto* bytes = static_cast<unsigned char*>(data);
        std::size_t done = 0;
        while (done < size) {
            const int got = m_socket.recv(bytes + done, static_cast<int>(std::min<std::size_t>(size - done, INT_MAX)));
            if (got <= 0) {
                m_end = got;
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        return done;
    }
    void drop() override { m_socket.disconnect(); }
    // 0 when the stream closed in order (or has not ended), else the socket's negative code.
    int end() const { return m_end; }

private:
    tcp_socket_ct& m_socket;
    int m_end = 0;
};

}  // namespace

std::uint32_t tcp_bitmap_ct::tcpGetSize() const { return record_size32(this); }

int tcp_bitmap_ct::tcpWriteTo(tcp_socket_ct& socket) const {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] {
        socket_channel_ct channel(socket);
        return record_write(channel, this);
    });
}

int tcp_bitmap_ct::tcpReadFrom(tcp_socket_ct& socket) {
    return guarded<int>(QX_IMG_ERR_NOMEM, [&] {
        socket_channel_ct channel(socket);
        const record_receipt_st receipt = record_receiveInto(channel, *this);
        if (const int refusal = record_refusal(receipt)) return refusal;
        if (receipt.outcome == receipt_et::headerCut) {
            if (receipt.headerBytes == 0) return channel.end();  // nothing of a new record came
            return static_cast<int>(receipt.headerBytes) - kRecordHeaderBytes;
        }
        const std::int64_t got = kRecordHeaderBytes + receipt.pixelBytes;
        return static_cast<int>(got == receipt.recordBytes ? got : got - receipt.recordBytes);
    });
}
