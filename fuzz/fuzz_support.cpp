/*
 * Names a scratch file by process id and suffix; the file exists only once write() creates it, and
 * objects with equal suffixes in one process share it.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

fuzz_scratch_file_ct::fuzz_scratch_file_ct(const char* suffix) {
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, or the path would land in the root directory.
    m_path = std::string(dir && *dir ? dir : "/tmp") + "/qx_fuzz_" + std::to_string(::getpid()) + suffix;
}

fuzz_scratch_file_ct::~fuzz_scratch_file_ct() {
    ::unlink(m_path.c_str());
}

void fuzz_scratch_file_ct::write(const uint8_t* data, size_t size) const {
    const int fd = ::open(m_path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    fuzz_check(fd >= 0);
    // A short write counts as failure; the result is kept so the descriptor closes before the
    // check.
    const bool written = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    fuzz_check(written);
}

std::string fuzz_scratch_file_ct::read() const {
    std::ifstream in(m_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
