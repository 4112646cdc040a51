/*
 * Moves bytes over a descriptor passed as a handle and returns how many were transferred, so a
 * result below count is the sign that something stopped the transfer.
 */
#include <qx/support/errors.h>
#include <qx/support/ipc_transfer.h>
#include <qx/support/trace.h>

#include "ipc_log.h"
#include "platform/stream_io.h"

#include <cerrno>
#include <cstdint>

using namespace qx::support;

namespace {

int descriptor_of(void* handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }

}  // namespace

extern "C" {

QX_VARNEL_API uint32_t QX_IPC_Read(void* handle, void* buffer, uint32_t count) {
    const int fd = descriptor_of(handle);
    if (fd < 0 || count == 0) return 0;
    // The error part of the result is dropped without a trace, so the caller sees just a short
    // count.
    return static_cast<uint32_t>(io_readAll(fd, buffer, count).done);
}

QX_VARNEL_API uint32_t QX_IPC_Write(void* handle, const void* buffer, uint32_t count) {
    const int fd = descriptor_of(handle);
    if (count == 0) return 0;
    // A negative descriptor is turned into EBADF so that it is traced like a failed write.
    const io_result_st written = fd < 0 ? io_result_st {0, EBADF} : io_writeAll(fd, buffer, count);
    if (written.error != 0)
        QXL_TraceW(kIpcSource, 74, L"QX_IPC_Write() failed: %ls\r\n", win_getErrorMsg(static_cast<uint32_t>(written.error)));
    return static_cast<uint32_t>(written.done);
}

QX_VARNEL_API void QX_IPC_Drop(void* handle) {
    const int fd = descriptor_of(handle);
    if (fd >= 0) io_shutdown(fd);
}

}
