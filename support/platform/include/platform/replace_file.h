// Files that take a new name or new content all at once: a reader (or a crash) sees the old file
// or the new one, never a part.
#pragma once

#include "fd_io.h"
#include "unique_fd.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::platform {

// Creates or replaces `path` with `size` bytes of `data`, file mode `mode`. The bytes go to a file
// beside the target made exclusively under a name nobody can guess, so that a link planted there
// cannot turn the write into another file; they are synced, and the temporary then takes the
// target's name (a link at `path` is replaced itself, its target is left alone). 0, or the errno
// of the failure; on failure the target is as it was and no temporary file is left.
inline int replace_file(const std::string& path, const void* data, std::size_t size, mode_t mode) {
    std::string temporary = path + ".XXXXXX";
    unique_fd_ct out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!out) return errno;
    int error = ::fchmod(out.get(), mode) != 0 ? errno : 0;
    if (!error) error = write_all(out.get(), data, size).error;
    if (!error && ::fsync(out.get()) != 0) error = errno;
    if (::close(out.release()) != 0 && !error) error = errno;
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) ::unlink(temporary.c_str());
    return error;
}

// Moves the file `from` to the name `to`, in one step replacing a file of that name. 0, or the
// errno of the failure.
inline int rename_replacing(const char* from, const char* to) noexcept { return ::rename(from, to) == 0 ? 0 : errno; }

// Moves the file `from` to the name `to` unless a file of that name exists. 0, or the errno of the
// failure (EEXIST when `to` exists).
inline int rename_no_replace(const char* from, const char* to) noexcept {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing name as well.
    if (::link(from, to) != 0) return errno;
    if (::unlink(from) != 0) {
        const int error = errno;
        ::unlink(to);
        return error;
    }
    return 0;
}

}  // namespace qx::platform
