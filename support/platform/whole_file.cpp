// Whole-file writes: mkstemp beside the target, write and sync, then rename over the target.
#include <qx/support/paths.h>
#include <qx/support/whole_file.h>

#include "../utf_convert.h"

#include <cerrno>
#include <fcntl.h>
#include <cwchar>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// mkostemp creates the file with mode 0600, so this mode is set explicitly; fchmod is not subject
// to the umask.
constexpr mode_t kFileMode = 0644;

// Writes everything; the errno of the failure or 0.
int write_all(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing would repeat forever, so it is reported as EIO.
        if (n <= 0) return n < 0 ? errno : EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int write_whole_file(const wchar_t* path, const void* data, std::size_t size) {
    if (!path || !*path || (!data && size > 0)) return EINVAL;
    if (std::wcslen(path) >= QX_PATH_CHARS) return ENAMETOOLONG;
    const std::string target = qx::support::to_utf8(path);
    // The same directory keeps both names on one file system, which rename requires.
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    int error = ::fchmod(fd, kFileMode) != 0 ? errno : 0;
    if (!error) error = write_all(fd, static_cast<const unsigned char*>(data), size);
    // Synced before the rename, so that after a crash the target name does not point to data that
    // never reached the disk.
    if (!error && ::fsync(fd) != 0) error = errno;
    // The descriptor is closed on every path, but a close error counts only when no earlier step
    // failed.
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) ::unlink(temporary.c_str());
    return error;
}

}  // namespace

// An exception leaving a noexcept function would end the process, so failures such as a failed
// allocation become ENOMEM.
QX_VARNEL_API int fsb_writeWholeFile(const wchar_t* path, const void* data, std::size_t size) noexcept {
    try {
        return write_whole_file(path, data, size);
    } catch (...) {
        return ENOMEM;
    }
}
