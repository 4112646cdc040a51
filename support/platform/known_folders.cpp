#include "known_folders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace qx::support {

std::string state_home() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    return home ? std::string(home) + "/.local/state" : std::string();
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
