// The --tracks file: a header line, then one line per frame and target
// ("frame,target,x,y,w,h,result"). Frames count from 0, targets from 1.
// Used by the main thread only.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "rect.h"
#include "track_result.h"

namespace qx_redact {

class TracksCsv {
public:
    // Opens `path` for writing (truncating it); false with a reason when it cannot.
    bool open(const std::string& path, std::string* error);
    bool is_open() const { return m_file != nullptr; }

    void add(int frame, int target, const Rect& rect, TrackResult result);

    // Flushes and closes; false with a reason when a write failed on the way.
    bool close(std::string* error);

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::string m_path;
};

}  // namespace qx_redact
