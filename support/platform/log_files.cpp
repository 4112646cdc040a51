/*
 * Opens log files as stdio streams over descriptors made with explicit flags and mode, and pushes
 * their contents to disk. open_default_log() builds the path from the state home and the program's
 * name, makes the folders and opens the file relative to the folder's descriptor; open_user_log()
 * takes the caller's path as given. The caller owns the returned stream.
 */
#include "log_files.h"

#include "path_split.h"
#include "known_folders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::support {
namespace {

// Base name of the host executable without its extension.
std::string executable_base_name() {
    const std::string path = executable_path();
    if (path.empty()) return "unknown";
    return std::string(split_path(std::string_view(path)).name);
}

// Makes every missing folder of the path; false when a creation fails.
bool make_folders(const std::string& folder) {
    // Cuts at each slash and at the end: "/a/b" gives "/a" and then "/a/b". Starting at 1 skips
    // the root.
    for (std::size_t end = 1; end <= folder.size(); ++end) {
        if (end < folder.size() && folder[end] != '/') continue;
        const std::string prefix = folder.substr(0, end);
        struct stat st;
        if (::lstat(prefix.c_str(), &st) == 0) continue;
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

FILE* open_in_folder(const std::string& folder, const std::string& name) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return nullptr;
    // Resolved against dir, so the file lands in the folder just opened even if that folder is
    // renamed meanwhile.
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    ::close(dir);
    if (fd < 0) return nullptr;
    ::fchmod(fd, 0600);  // a file left by an older run keeps no wider mode
    FILE* stream = ::fdopen(fd, "w");
    if (!stream) ::close(fd);
    return stream;
}

}  // namespace

FILE* open_default_log(std::string& path) {
    path.clear();
    const std::string home = state_home();
    if (home.empty()) return nullptr;
    std::string folder = home + "/QX-Orvanix";
    if (!make_folders(folder)) folder = home;
    const std::string name = executable_base_name() + ".log";
    FILE* stream = open_in_folder(folder, name);
    if (stream) path = folder + "/" + name;
    return stream;
}

FILE* open_user_log(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return nullptr;
    FILE* stream = ::fdopen(fd, "w");
    if (!stream) {
        const int error = errno;
        ::close(fd);
        // close may change errno, and the caller is promised the one from fdopen.
        errno = error;
    }
    return stream;
}

void commit_to_disk(FILE* stream) {
    // Moves the stdio buffer to the kernel first; fdatasync sees nothing that is still in the
    // stream.
    std::fflush(stream);
    ::fdatasync(::fileno(stream));
}

}  // namespace qx::support
