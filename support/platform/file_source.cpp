// Bounded reads of a regular file with pread, so a file that changes under us gives failed
// reads rather than the bus errors a mapping would.
#include "file_source.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::support {

namespace {

// Owns the descriptor; reads from any thread (pread has no shared position).
class file_source_ct final : public byte_source_it {
public:
    file_source_ct(int fd, uint64_t size) : m_fd(fd), m_size(size) {}
    ~file_source_ct() override { ::close(m_fd); }
    file_source_ct(const file_source_ct&) = delete;
    file_source_ct& operator=(const file_source_ct&) = delete;

    uint64_t size() const override { return m_size; }

    bool read(uint64_t offset, void* out, std::size_t count) const override {
        if (offset > m_size || count > m_size - offset) return false;
        auto* bytes = static_cast<char*>(out);
        while (count > 0) {
            const ssize_t n = ::pread(m_fd, bytes, count, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes += n;
            offset += static_cast<uint64_t>(n);
            count -= static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int m_fd;
    uint64_t m_size;
};

}  // namespace

std::unique_ptr<byte_source_it> open_file_source(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info;
    const bool statted = ::fstat(fd, &info) == 0;
    if (!statted || !S_ISREG(info.st_mode)) {
        const int error = !statted ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return std::make_unique<file_source_ct>(fd, static_cast<uint64_t>(info.st_size));
}

}  // namespace qx::support
