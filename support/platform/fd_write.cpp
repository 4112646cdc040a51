/*
 * Repeats write(), advancing by the count each call accepted, until no bytes are left; a size of
 * zero succeeds without a call.
 */
#include "fd_write.h"

#include <cerrno>
#include <unistd.h>

namespace qx::support {

bool write_all(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace qx::support
