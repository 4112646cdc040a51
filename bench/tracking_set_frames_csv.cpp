/*
 * Writes one CSV row per scored frame, with the true box beside the method's box and its scores.
 * The file handle closes itself on every return path, and absent values become empty fields so
 * that the columns stay aligned.
 */
#include "tracking_set_frames_csv.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tracking_set {
namespace {

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string rect_fields(bool present, const cv::Rect& r) {
    // Three commas make four empty fields, the same width as a box.
    if (!present) return ",,,";
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

}  // namespace

bool write_frames_csv(const std::string& path, const Target& target, const std::vector<FrameScore>& frames,
                      std::string* error) {
    std::unique_ptr<std::FILE, FileClose> f(std::fopen(path.c_str(), "we"));
    if (!f) {
        *error = path + ": cannot write the per-frame scores: " + std::strerror(errno);
        return false;
    }
    std::fprintf(f.get(), "frame,source_frame,true_x,true_y,true_w,true_h,x,y,w,h,iou,cover_x,cover_y,cover_w,"
                          "cover_h,coverage,result,confidence\n");
    for (const auto& s : frames) {
        // s.frame counts from the clip's start and must be a valid index into boxes; adding
        // target.first gives the source frame.
        const std::string truth = rect_fields(true, target.boxes[s.frame]);
        char coverage[16] = "";
        if (s.hasCover) std::snprintf(coverage, sizeof coverage, "%.4f", s.coverage);
        char confidence[16] = "";
        // A negative confidence means none was given and leaves the field empty.
        if (s.confidence >= 0) std::snprintf(confidence, sizeof confidence, "%.4f", s.confidence);
        std::fprintf(f.get(), "%d,%d,%s,%s,%.4f,%s,%s,%s,%s\n", s.frame, target.first + s.frame, truth.c_str(),
                     rect_fields(s.hasBox, s.box).c_str(), s.iou, rect_fields(s.hasCover, s.cover).c_str(),
                     coverage, s.result.c_str(), confidence);
    }
    // Flushed here because the closing handle discards the result of fclose.
    if (std::fflush(f.get()) != 0 || std::ferror(f.get())) {
        *error = path + ": writing the per-frame scores failed: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace tracking_set
