/*
 * Classifies paths with stat(), which follows symbolic links, so a link counts as what it points
 * to.
 */
#include "file_ops.h"

#include <cerrno>
#include <sys/stat.h>

namespace qx::support {

bool is_existing_file(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool is_directory(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_folder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    // EEXIST is also reported for a plain file of that name, hence the second check.
    return errno == EEXIST && is_directory(path);
}

}  // namespace qx::support
