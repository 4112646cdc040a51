// Helpers shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// An oracle of a fuzz target: a broken expectation ends the run as a crash would.
inline void fuzz_check(bool ok) {
    if (!ok) std::abort();
}

// A file of this process in $TMPDIR (else /tmp), for readers that take a path. Removed when the
// object goes. One thread.
class fuzz_scratch_file_ct {
public:
    explicit fuzz_scratch_file_ct(const char* suffix);  // "<dir>/qx_fuzz_<pid><suffix>"
    ~fuzz_scratch_file_ct();
    fuzz_scratch_file_ct(const fuzz_scratch_file_ct&) = delete;
    fuzz_scratch_file_ct& operator=(const fuzz_scratch_file_ct&) = delete;

    const std::string& path() const { return m_path; }
    // Replaces the file's contents; ends the run when the file cannot be written.
    void write(const uint8_t* data, size_t size) const;
    // The file's contents (empty when it is missing).
    std::string read() const;

private:
    std::string m_path;
};
