/*
 * Opens existing files under an flock and maps ranges of them as shared memory. A mapped_file_ct
 * owns the descriptor and with it the lock; mapped_view_ct::map() borrows the descriptor and
 * copies the access mode, so a view can later flush and unmap itself without the file object.
 * Failures come back as false or -1, with errno for the caller.
 */
#include "file_mapping.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::platform {

uint32_t mapping_granularity() noexcept {
    static const uint32_t granularity = [] {
        const long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<uint32_t>(page) : 4096u;
    }();
    return granularity;
}

mapped_file_ct::~mapped_file_ct() { close(); }

bool mapped_file_ct::open(const char* path, bool writable) noexcept {
    // Must come before the new open: flock ties a lock to one open of the file, so reopening the
    // same file for writing would conflict with the lock still held here.
    close();
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; mappable() refuses it later.
    const int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int fd = ::open(path, flags);
    if (fd < 0)
        return false;
    // LOCK_NB makes a conflicting lock fail the open at once instead of waiting for its holder.
    if (::flock(fd, (writable ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    m_fd = fd;
    m_writable = writable;
    return true;
}

bool mapped_file_ct::size(uint64_t* bytes) const noexcept {
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return false;
    *bytes = static_cast<uint64_t>(st.st_size);
    return true;
}

bool mapped_file_ct::mappable() const noexcept {
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        errno = ENODEV;
        return false;
    }
    return true;
}

int64_t mapped_file_ct::read_at(uint64_t offset, void* into, size_t bytes) const noexcept {
    auto* to = static_cast<uint8_t*>(into);
    size_t done = 0;
    while (done < bytes) {
        // Resumes after a short read: if 100 of 300 bytes arrived, the next call asks for 200 at
        // offset + 100.
        const ssize_t got = ::pread(m_fd, to + done, bytes - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

void mapped_file_ct::close() noexcept {
    if (m_fd >= 0)
        ::close(m_fd);  // also drops the lock
    m_fd = -1;
    m_writable = false;
}

bool mapped_view_ct::map(const mapped_file_ct& file, uint64_t offset, size_t length) noexcept {
    reset();
    if (length == 0) {
        errno = EINVAL;
        return false;
    }
    const int protection = file.writable() ? PROT_READ | PROT_WRITE : PROT_READ;
    // MAP_SHARED carries stores through to the file; with a private mapping they would stay in
    // this process.
    void* p = ::mmap(nullptr, length, protection, MAP_SHARED, file.fd(), static_cast<off_t>(offset));
    if (p == MAP_FAILED)
        return false;
    m_data = static_cast<uint8_t*>(p);
    m_offset = offset;
    m_length = length;
    m_writable = file.writable();
    return true;
}

void mapped_view_ct::reset() noexcept {
    if (!m_data)
        return;
    const int error = errno;  // a cleanup must not hide the error of the call that caused it
    // The flush needs the range still mapped, so it precedes munmap; MS_SYNC waits until the write
    // is done.
    if (m_writable)
        ::msync(m_data, m_length, MS_SYNC);
    ::munmap(m_data, m_length);
    errno = error;
    m_data = nullptr;
    m_offset = 0;
    m_length = 0;
    m_writable = false;
}

}  // namespace qx::platform
