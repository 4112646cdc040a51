// Files written whole: the bytes go to a temporary file beside the target, which then takes the
// target's name, so a reader (or a crash) never sees half a file.
#pragma once

#include <qx/export.h>

#include <cstddef>

// Creates or replaces `path` (wide) with `size` bytes of `data` (mode 0644). 0, or the errno of
// the failure (ENAMETOOLONG for a path of 260 characters or more, EINVAL for null arguments); on
// failure the target is as it was and no temporary file is left. Any thread.
QX_VARNEL_API int fsb_writeWholeFile(const wchar_t* path, const void* data, std::size_t size) noexcept;
