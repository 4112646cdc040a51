// Whole-file writes: mkstemp beside the target, write and sync, then rename over the target.
#include <qx/support/paths.h>
#include <qx/support/whole_file.h>

#include "platform/utf_convert.h"

#include <platform/replace_file.h>

#include <cerrno>
#include <cwchar>
#include <string>

namespace {

constexpr mode_t kFileMode = 0644;

int write_whole_file(const wchar_t* path, const void* data, std::size_t size) {
    // Null data passes only with size 0, so an empty write needs no buffer.
    if (!path || !*path || (!data && size > 0)) return EINVAL;
    // Counts wide characters before the UTF-8 conversion; the longest path accepted is
    // QX_PATH_CHARS - 1.
    if (std::wcslen(path) >= QX_PATH_CHARS) return ENAMETOOLONG;
    return qx::platform::replace_file(qx::support::to_utf8(path), data, size, kFileMode);
}

}  // namespace

QX_VARNEL_API int fsb_writeWholeFile(const wchar_t* path, const void* data, std::size_t size) noexcept {
    try {
        return write_whole_file(path, data, size);
    } catch (...) {
        // An exception leaving this noexcept function would end the process, so whatever is thrown
        // becomes an errno result.
        return ENOMEM;
    }
}
