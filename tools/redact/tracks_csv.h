// The --tracks file: a header line, then one line per frame and target:
// frame,target,x,y,w,h,result,confidence,cover_x,cover_y,cover_w,cover_h
// x..h are the target's box, cover_* the rectangle the mosaic really covers (all 0 for a frame
// outside --from/--to). Frames count from 0. Readers find the columns by their names.
// Used by the main thread only.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "rect.h"
#include "track_result.h"

namespace qx_redact {

inline constexpr const char* kTracksHeader = "frame,target,x,y,w,h,result,confidence,cover_x,cover_y,cover_w,cover_h";

struct TrackRow {
    int frame = 0;
    int target = 0;
    Rect box;
    TrackResult result = TrackResult::lost;
    float confidence = 0;
    Rect cover;
};

class TracksCsv {
public:
    // Opens `path` for writing (truncating it); false with a reason when it cannot.
    bool open(const std::string& path, std::string* error);
    bool is_open() const { return m_file != nullptr; }

    void add(const TrackRow& row);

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
