/* Block transfer on raw handles: pipes, sockets and files (a handle is (void*)(intptr_t)fd; the
 * invalid handle is -1, never descriptor 0). No header is added: the receiver must know how many
 * bytes to read. Neither function raises SIGPIPE. Callable from any thread; one reader and one
 * writer per handle at a time. */
#ifndef QX_SUPPORT_IPC_TRANSFER_H
#define QX_SUPPORT_IPC_TRANSFER_H

#include <qx/export.h>

#include <stdint.h>

QX_EXTERN_C_BEGIN

/* Reads until `count` bytes arrived; returns early, with the bytes read so far, when the other
 * end closed or the transfer failed. 0 for the invalid handle or a count of 0. */
QX_VARNEL_API uint32_t QX_IPC_Read(void* handle, void* buffer, uint32_t count);
/* Writes all `count` bytes, resuming short writes; returns the bytes written (fewer after a
 * failure, with a line in the log files). */
QX_VARNEL_API uint32_t QX_IPC_Write(void* handle, const void* buffer, uint32_t count);
/* Shuts a socket's connection down both ways, so that the stream cannot be read or written any
 * further (after a record that cannot be taken); the descriptor stays open for its owner. Other
 * kinds of descriptor are left alone. */
QX_VARNEL_API void QX_IPC_Drop(void* handle);

QX_EXTERN_C_END

#endif
