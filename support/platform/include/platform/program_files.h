// The files a process starts from: its own executable, its working folder, programs to run.
#pragma once

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::platform {

// A regular file we may execute (symbolic links followed).
inline bool is_executable_file(const char* path) noexcept {
    struct stat st {};
    return path && *path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && ::access(path, X_OK) == 0;
}

// Full path of the host executable (/proc/self/exe); empty when it cannot be read.
inline std::string executable_path() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof buffer)) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

// The working folder, without a trailing '/'; empty when it cannot be read.
inline std::string working_folder() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

}  // namespace qx::platform
