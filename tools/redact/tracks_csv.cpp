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
    std::fputs("frame,target,x,y,w,h,result\n", m_file.get());
    return true;
}

void TracksCsv::add(int frame, int target, const Rect& r, TrackResult result) {
    if (!m_file) return;
    std::fprintf(m_file.get(), "%d,%d,%d,%d,%d,%d,%s\n", frame, target, r.x, r.y, r.w, r.h,
                 track_result_name(result));
}

bool TracksCsv::close(std::string* error) {
    if (!m_file) return true;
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
