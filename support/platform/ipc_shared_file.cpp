#include "ipc_shared_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::support {
namespace {

constexpr int kMaxReopens = 100;  // races with a closing last holder are short; this bounds them

int flock_retry(int fd, int op) {
    int rc;
    do rc = ::flock(fd, op);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// True when `fd` is still the file at `path` (a last holder may have removed it meanwhile).
bool still_linked(int fd, const std::string& path) {
    struct stat a {}, b {};
    return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int ipc_shared_file_ct::open(const std::string& path, bool create, mode_t mode, std::size_t size,
                             const std::function<void(void*)>& init) {
    close();
    if (path.empty()) return openAnonymous(size, init);
    for (int attempt = 0; attempt < kMaxReopens; ++attempt) {
        int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
        if (create) flags |= O_CREAT;
        const int fd = ::open(path.c_str(), flags, mode);
        if (fd < 0) return errno;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            const int rc = errno ? errno : EPERM;
            ::close(fd);
            return rc == 0 ? EPERM : rc;
        }
        // Nobody else holds it: the state is ours to make.
        const bool fresh = flock_retry(fd, LOCK_EX | LOCK_NB) == 0;
        if (!fresh && flock_retry(fd, LOCK_SH) != 0) {
            const int rc = errno;
            ::close(fd);
            return rc;
        }
        if (!still_linked(fd, path)) {
            ::close(fd);
            continue;
        }
        if (fresh) {
            ::fchmod(fd, mode);
            if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
                const int rc = errno;
                ::close(fd);
                return rc;
            }
        } else if (::fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) < size) {
            ::close(fd);
            return EPROTO;  // another kind of object, or one of an incompatible build
        }
        void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            const int rc = errno;
            ::close(fd);
            return rc;
        }
        if (fresh) {
            init(memory);
            flock_retry(fd, LOCK_SH);  // now others may join
        }
        m_path = path;
        m_fd = fd;
        m_memory = memory;
        m_size = size;
        m_origin = fresh ? origin_et::fresh : origin_et::existing;
        return 0;
    }
    return EAGAIN;
}

int ipc_shared_file_ct::openAnonymous(std::size_t size, const std::function<void(void*)>& init) {
    const int fd = ::memfd_create("qx-ipc-object", MFD_CLOEXEC);
    if (fd < 0) return errno;
    void* memory = MAP_FAILED;
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0)
        memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        const int rc = errno;
        ::close(fd);
        return rc;
    }
    init(memory);
    m_path.clear();
    m_fd = fd;
    m_memory = memory;
    m_size = size;
    m_origin = origin_et::fresh;
    return 0;
}

void ipc_shared_file_ct::close() {
    if (m_memory) ::munmap(m_memory, m_size);
    m_memory = nullptr;
    if (m_fd < 0) return;
    // The last holder removes the file, under the lock, so a new opener starts a fresh object.
    if (!m_path.empty() && flock_retry(m_fd, LOCK_EX | LOCK_NB) == 0 && still_linked(m_fd, m_path)) ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
}

}  // namespace qx::support
