// Whole writes to a file descriptor.
#pragma once

#include <cstddef>

namespace qx::support {

// Writes all bytes, retrying after interruptions and short writes; false on an error.
bool write_all(int fd, const void* data, std::size_t size);

}  // namespace qx::support
