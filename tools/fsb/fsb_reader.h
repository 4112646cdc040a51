// A frame-store file opened for qx-fsb: the metadata decoder over the layout, delivering upright
// 24-bit BGR pictures. Used by one thread.
#pragma once

#include "fsb_layout.h"

#include <qx/codec/std_meta_info.h>

#include <string>
#include <vector>

namespace qx_fsb {

class fsb_reader_ct {
public:
    // Opens `path` with `layout`; false with a one-line reason in `error`.
    bool open(const std::string& path, const VideoInfo1_st& layout, std::string& error);

    int frame_count() const { return m_layout.frameCount; }
    // The upright picture's size.
    int width() const { return m_out.width; }
    int height() const { return m_out.height; }
    const VideoInfo1_st& layout() const { return m_layout; }

    // Frame `index` as packed BGR rows (3 x width bytes each) into `pixels`; false when it cannot be read.
    bool picture(int index, std::vector<unsigned char>& pixels);
    // The telemetry of frame `index`, as stored.
    bool telemetry(int index, StdMetaInfo_st& info);

private:
    struct decoder_t : CStdMetaDecoder {
        decoder_t() { Initialize(); }
    };
    decoder_t m_picture;    // converts to upright BGR
    decoder_t m_telemetry;  // as stored, so the telemetry stays in the stored picture's coordinates
    VideoInfo1_st m_layout{};
    VideoInfo1_st m_out{};
};

}  // namespace qx_fsb
