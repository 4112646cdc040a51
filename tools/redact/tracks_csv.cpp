/*
 * Writes tracking rows as lines of text to a file held from open to close. Rows added while no
 * file is open are dropped, and a failed write is reported only by close.
 */
#include "tracks_csv.h"

#include <cerrno>
#include <cstring>

namespace qx_redact {

bool TracksCsv::open(const std::string& path, std::string* error) {
    m_path = path;
    m_file.reset(std::fopen(path.c_str(), "we"));
    if (!m_file) {
        *error = path + ": cannot write the tracks file: " + std::strerror(errno);
        return false;
    }
    std::fprintf(m_file.get(), "%s\n", kTracksHeader);
    return true;
}

void TracksCsv::add(const TrackRow& r) {
    if (!m_file) return;
    std::fprintf(m_file.get(), "%d,%d,%d,%d,%d,%d,%s,%.3f,%d,%d,%d,%d\n", r.frame, r.target, r.box.x, r.box.y, r.box.w,
                 r.box.h, track_result_name(r.result), static_cast<double>(r.confidence), r.cover.x, r.cover.y,
                 r.cover.w, r.cover.h);
}

bool TracksCsv::close(std::string* error) {
    if (!m_file) return true;
    // Released so that the smart pointer does not close the file a second time. errno is copied
    // before fclose, which may change it.
    std::FILE* f = m_file.release();
    const bool write_failed = std::ferror(f) != 0;
    const int saved = errno;
    if (std::fclose(f) != 0 || write_failed) {
        *error = m_path + ": writing the tracks file failed: " + std::strerror(write_failed ? saved : errno);
        return false;
    }
    return true;
}

}  // namespace qx_redact
