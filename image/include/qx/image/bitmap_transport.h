// Bitmap objects that send and receive themselves as records (see bitmap_ipc.h) over a pipe or
// file handle (ipc_bitmap_ct) or a connected TCP socket (tcp_bitmap_ct). A receiving object keeps
// its buffer and grows it only for a larger record, so equal frames arrive without allocation;
// pixels only ever land in a buffer the object owns (a view or an attached descriptor is never
// written). After any failure the stream position is lost: drop the connection. Objects are used
// by one thread at a time; no lock.
#pragma once

#include <qx/image/bitmap_ipc.h>
#include <qx/image/bitmap_object.h>
#include <qx/support/tcp_socket.h>

#include <cstdint>

class QX_TESSALY_API ipc_bitmap_ct : public qx_bitmap_ct {
public:
    using qx_bitmap_ct::qx_bitmap_ct;
    using qx_bitmap_ct::operator=;

    // The record size of this bitmap, as QX_BMP_ipcGetSize.
    std::uint32_t ipcGetSize() const;
    // As QX_BMP_ipcWrite on this bitmap.
    int ipcWriteTo(void* handle) const;
    // Reads one record: 0 when it came whole; 12 when an attached descriptor of the record's
    // layout cannot take the pixels; QX_BMP_IPC_REFUSED or -6 (no memory), with the connection
    // dropped; else (bytes read - record size), the record size being that of the bitmap before
    // the call when the header was cut.
    int ipcReadFrom(void* handle);
};

class QX_TESSALY_API tcp_bitmap_ct : public qx_bitmap_ct {
public:
    using qx_bitmap_ct::qx_bitmap_ct;
    using qx_bitmap_ct::operator=;

    std::uint32_t tcpGetSize() const;
    // 0 when the whole record was sent, else (bytes sent - record size); the codes of
    // QX_BMP_ipcWrite before anything is sent.
    int tcpWriteTo(tcp_socket_ct& socket) const;
    // Reads one record: the record size when it came whole; 0 when the peer closed before a new
    // record began; 12 when an attached descriptor cannot take the pixels; negative on failure:
    // the socket's error code, (bytes received - record size) when the stream ended inside the
    // record, QX_BMP_IPC_REFUSED or -6 (no memory), these two with the socket disconnected.
    int tcpReadFrom(tcp_socket_ct& socket);
};
