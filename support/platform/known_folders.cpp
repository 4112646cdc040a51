/*
 * Finds the user's folders from environment variables, with the password database behind HOME, and
 * passes questions about the process itself to qx::platform; an empty string means unknown.
 */
#include "known_folders.h"

#include <platform/program_files.h>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qx::support {

std::string user_home() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    passwd entry {};
    passwd* found = nullptr;
    // getpwuid_r puts the strings of entry in this buffer, so pw_dir is copied into the result
    // before text goes away.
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

std::string executable_path() { return qx::platform::executable_path(); }

std::string current_folder() {
    const std::string folder = qx::platform::working_folder();
    return folder.empty() ? folder : folder + "/";
}

}  // namespace qx::support
