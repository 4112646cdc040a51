// FFMS2 as its users call it: index the file (or read the index written beside it), open a video
// source on the first video track and ask it for frames by number, converted to BGR24.
#include "frame_access_bench_readers.h"

#include <ffms.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace frame_access {
namespace {

struct index_deleter {
    void operator()(FFMS_Index* p) const { FFMS_DestroyIndex(p); }
};
struct source_deleter {
    void operator()(FFMS_VideoSource* p) const { FFMS_DestroyVideoSource(p); }
};
using index_ptr = std::unique_ptr<FFMS_Index, index_deleter>;
using source_ptr = std::unique_ptr<FFMS_VideoSource, source_deleter>;

// FFMS2 reports its failures as text in a caller's buffer.
struct error_st {
    char text[1024] = {};
    FFMS_ErrorInfo info{};
    error_st() {
        info.Buffer = text;
        info.BufferSize = sizeof text;
    }
    [[noreturn]] void fail(const std::string& what, const std::string& path) const {
        throw std::runtime_error("FFMS2 " + what + " " + path + ": " + text);
    }
};

void init_once() {
    static const bool done = [] {
        FFMS_Init(0, 0);
        FFMS_SetLogLevel(-8);  // AV_LOG_QUIET: the benchmark's output stays readable
        return true;
    }();
    (void)done;
}

index_ptr build_index(const std::string& path, const std::string& indexPath) {
    error_st err;
    FFMS_Indexer* indexer = FFMS_CreateIndexer(path.c_str(), &err.info);
    if (!indexer) err.fail("cannot start indexing", path);
    // DoIndexing2 frees the indexer whatever its result.
    index_ptr index(FFMS_DoIndexing2(indexer, FFMS_IEH_ABORT, &err.info));
    if (!index) err.fail("cannot index", path);
    if (FFMS_WriteIndex(indexPath.c_str(), index.get(), &err.info) != 0) err.fail("cannot write the index of", path);
    return index;
}

index_ptr read_index(const std::string& path, const std::string& indexPath) {
    error_st err;
    index_ptr index(FFMS_ReadIndex(indexPath.c_str(), &err.info));
    if (!index || FFMS_IndexBelongsToFile(index.get(), path.c_str(), &err.info) != 0)
        return build_index(path, indexPath);
    return index;
}

class ffms2_reader_ct final : public frame_reader_it {
public:
    ffms2_reader_ct(const std::string& path, bool cold) {
        init_once();
        const std::string indexPath = path + ".ffindex";
        if (cold) std::filesystem::remove(indexPath);
        index_ptr index = cold ? build_index(path, indexPath) : read_index(path, indexPath);

        error_st err;
        const int track = FFMS_GetFirstTrackOfType(index.get(), FFMS_TYPE_VIDEO, &err.info);
        if (track < 0) err.fail("finds no video track in", path);
        m_source.reset(FFMS_CreateVideoSource(path.c_str(), track, index.get(), decode_threads(), FFMS_SEEK_NORMAL,
                                              &err.info));
        if (!m_source) err.fail("cannot open a video source on", path);

        // The size comes from the first frame: the properties do not carry it.
        const FFMS_Frame* first = FFMS_GetFrame(m_source.get(), 0, &err.info);
        if (!first) err.fail("cannot decode frame 0 of", path);
        m_width = first->EncodedWidth;
        m_height = first->EncodedHeight;
        // Nothing is scaled: the cheapest resizer, which then only picks the chroma upsampling, gives
        // FFMS2 its fastest conversion (bicubic costs it a third more time).
        const int formats[] = {FFMS_GetPixFmt("bgr24"), -1};
        if (FFMS_SetOutputFormatV2(m_source.get(), formats, m_width, m_height, FFMS_RESIZER_POINT, &err.info) != 0)
            err.fail("cannot convert to BGR24 the frames of", path);
    }

    void wait_index_complete() override {}

    picture_st next() override { return frame(m_next++); }

    picture_st frame(int n) override {
        error_st err;
        const FFMS_Frame* f = FFMS_GetFrame(m_source.get(), n, &err.info);
        if (!f) return {};
        return {f->Data[0], m_width, m_height, f->Linesize[0]};
    }

private:
    source_ptr m_source;
    int m_width = 0;
    int m_height = 0;
    int m_next = 0;
};

}  // namespace

std::unique_ptr<frame_reader_it> open_ffms2(const std::string& path, bool cold) {
    return std::make_unique<ffms2_reader_ct>(path, cold);
}

}  // namespace frame_access
