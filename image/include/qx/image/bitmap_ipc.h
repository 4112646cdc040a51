/* Bitmaps as self-describing records on pipe, socket or file handles: a 12-byte header (width,
 * height, bits per pixel; 32-bit little-endian) and the pixel rows without their line-end fill.
 * A received header is checked before anything is allocated: negative or impossible sizes,
 * unknown depths and records over the record limit are refused. Each call moves one record and
 * blocks until it has moved or the transfer failed; two threads must not use one handle at once. */
#ifndef QX_IMAGE_BITMAP_IPC_H
#define QX_IMAGE_BITMAP_IPC_H

#include <stdint.h>

#include <qx/export.h>
#include <qx/image/bitmap.h>

enum {
    QX_BMP_IPC_HEADER_SHORT = -471, /* the stream ended or failed inside the header */
    QX_BMP_IPC_REFUSED = -472       /* a header describing no bitmap we take; the connection is dropped */
};

/* The default record limit: 256 MiB. */
#define QX_BMP_IPC_DEFAULT_LIMIT (256u * 1024u * 1024u)

QX_EXTERN_C_BEGIN

/* Bytes of the record of `bmp`: 12 + height * ((bitPerPixel + 7) / 8 * width); 12 for a null or
 * empty descriptor; 0xFFFFFFFF for one whose record does not fit in 32 bits. */
QX_TESSALY_API uint32_t QX_BMP_ipcGetSize(const qx_bitmap_st* bmp);

/* Writes the record of `bmp`: 0 when all of it was written, else (bytes written - record size).
 * Before writing anything: -1 for a null descriptor, -2 for a negative size or a record over
 * 2 GiB, the code of QX_BMP_Verify for a bitmap with pixels that fails it. */
QX_TESSALY_API int QX_BMP_ipcWrite(void* handle, const qx_bitmap_st* bmp);

/* Reads one record into `bmp`. A bitmap that already has the record's width, height and depth
 * (and a valid buffer) takes the pixels in place; otherwise its buffer, which must be empty or
 * come from QX_BMP_Alloc, is released and a new unpadded one allocated. 0 when the whole record
 * came; QX_BMP_IPC_HEADER_SHORT; QX_BMP_IPC_REFUSED and -6 (no memory), both before any pixel
 * is read and with the connection dropped; -1 for a null descriptor; else (bytes read - record
 * size) when the stream ended inside the pixels. */
QX_TESSALY_API int QX_BMP_ipcRead(void* handle, qx_bitmap_st* bmp);

/* Sets the largest record a reader takes (default QX_BMP_IPC_DEFAULT_LIMIT; 0 restores the
 * default; at most 2 GiB - 1) for the whole process and returns the previous limit. */
QX_TESSALY_API uint32_t QX_BMP_ipcSetRecordLimit(uint32_t bytes);

QX_EXTERN_C_END

#endif
