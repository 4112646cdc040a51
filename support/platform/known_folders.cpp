#include "known_folders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qx::support {

std::string user_home() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    passwd entry {};
    passwd* found = nullptr;
    std::vector<char> text(16384);
    if (::getpwuid_r(::getuid(), &entry, text.data(), text.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

std::string state_home() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const std::string home = user_home();
    return home.empty() ? home : home + "/.local/state";
}

std::string executable_path() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof buffer)) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string current_folder() {
    char buffer[4096];
    if (!::getcwd(buffer, sizeof buffer)) return {};
    return std::string(buffer) + "/";
}

}  // namespace qx::support
