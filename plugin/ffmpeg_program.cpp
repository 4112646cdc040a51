/*
 * Tries the candidates in order and returns the first that passes is_program(); the final bare
 * name is returned unchecked.
 */
#include "ffmpeg_program.h"

#include <qx/support/paths.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool is_program(const char* path) {
    struct stat st {};
    // The S_ISREG test is needed because a searchable folder passes X_OK too.
    return path && *path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && ::access(path, X_OK) == 0;
}

}  // namespace

std::string ffmpeg_programPath() {
    const char* beside = wsh_getModulePathA("ffmpeg", nullptr);
    if (is_program(beside)) return beside;
    const char* named = std::getenv("QX_FFMPEG");
    if (is_program(named)) return named;
    return "ffmpeg";
}
