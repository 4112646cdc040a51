// Helpers of the frame-store file tests: paths in the test's working folder, file contents, codec
// objects ready for use and records of a file layout.
#pragma once

#include "picture_model.h"

#include <qx/codec/base_decoder.h>
#include <qx/codec/base_encoder.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace codec_test {

inline std::wstring wpath(const std::string& name) {
    const std::string p = (std::filesystem::current_path() / name).string();
    return std::wstring(p.begin(), p.end());
}
inline std::string npath(const std::string& name) { return (std::filesystem::current_path() / name).string(); }

inline std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline VideoInfo1_st file_record(int w, int h, int pixelFormat, int mainHeader, int header, int footer) {
    VideoInfo1_st v = record(w, h, pixelFormat, 0, header, footer);
    v.mainHeaderSize = mainHeader;
    return v;
}

struct decoder_t : CBaseDecoder {
    decoder_t() { Initialize(); }
    int metaLoads = 0;
    void LoadMetaInfo() override { ++metaLoads; }
};
struct encoder_t : CBaseEncoder {
    encoder_t() { Initialize(); }
};


}  // namespace codec_test
