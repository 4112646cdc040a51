// A regular file opened for bounded reads (see byte_source.h).
#pragma once

#include "byte_source.h"

#include <memory>
#include <string>

namespace qx::support {

// Opens the file read-only, without blocking on a FIFO or device and without making it our
// controlling terminal; null (errno set) when it cannot be opened or is not a regular file.
// The size is taken at open; a file that shrinks later makes reads fail, never fault.
std::unique_ptr<byte_source_it> open_file_source(const std::string& path);

}  // namespace qx::support
