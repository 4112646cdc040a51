// Files opened for memory mapping and the mapped views over them: the only place where the
// frame-store file touches the operating system (open, fstat, flock, pread, mmap, msync,
// munmap).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::platform {

// Granularity at which a view may start (the page size), queried once per process.
uint32_t mapping_granularity() noexcept;

// An existing file held open for mapping. A read open takes a shared lock and a read-write open an
// exclusive one (both non-blocking), so that a read-write open excludes every other open of the
// file by this library while read opens share it. One thread at a time; no lock inside.
class mapped_file_ct {
public:
    mapped_file_ct() = default;
    ~mapped_file_ct();
    mapped_file_ct(const mapped_file_ct&) = delete;
    mapped_file_ct& operator=(const mapped_file_ct&) = delete;

    // Opens `path` (UTF-8) without creating it. False on failure, with errno set.
    bool open(const char* path, bool writable) noexcept;
    // Size of the open file in bytes. False on failure, with errno set.
    bool size(uint64_t* bytes) const noexcept;
    // True when the file can be mapped (a regular file); otherwise false with errno ENODEV.
    bool mappable() const noexcept;
    // Copies up to `bytes` bytes from `offset` into `into`, fewer only where the file ends. The
    // count copied, or -1 with errno set.
    int64_t read_at(uint64_t offset, void* into, size_t bytes) const noexcept;
    void close() noexcept;

    bool is_open() const noexcept { return m_fd >= 0; }
    bool writable() const noexcept { return m_writable; }
    int fd() const noexcept { return m_fd; }

private:
    int m_fd = -1;
    bool m_writable = false;
};

// One mapped range of a file; unmapped (after a flush when writable) by reset() or destruction.
// One thread at a time; no lock inside.
class mapped_view_ct {
public:
    mapped_view_ct() = default;
    ~mapped_view_ct() { reset(); }
    mapped_view_ct(const mapped_view_ct&) = delete;
    mapped_view_ct& operator=(const mapped_view_ct&) = delete;

    // Maps [offset, offset + length) of `file`; `offset` must be a multiple of the granularity.
    // Replaces the previous view. False on failure, with errno set and no view left.
    bool map(const mapped_file_ct& file, uint64_t offset, size_t length) noexcept;
    void reset() noexcept;

    uint8_t* data() const noexcept { return m_data; }
    uint64_t offset() const noexcept { return m_offset; }
    size_t length() const noexcept { return m_length; }
    // True when [begin, begin + bytes) of the file lies inside this view.
    bool covers(uint64_t begin, uint64_t bytes) const noexcept {
        return m_data && begin >= m_offset && begin - m_offset <= m_length &&
               bytes <= m_length - (begin - m_offset);
    }

private:
    uint8_t* m_data = nullptr;
    uint64_t m_offset = 0;
    size_t m_length = 0;
    bool m_writable = false;
};

}  // namespace qx::platform
