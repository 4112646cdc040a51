/*
 * Reads pictures and telemetry of a frame-store file by frame index, through two decoders opened
 * on the same file. open must succeed first: it gives both the layout, sets 24-bit upright output
 * on the picture decoder alone and keeps the resulting format in m_out. picture relies on that
 * format when it copies rows.
 */
#include "fsb_reader.h"

#include <qx/support/strings.h>

#include <cstring>

namespace qx_fsb {

bool fsb_reader_ct::open(const std::string& path, const VideoInfo1_st& layout, std::string& error) {
    m_layout = layout;
    const std::wstring name = scq_utf8_to_ws(path.c_str());
    for (decoder_t* d : {&m_picture, &m_telemetry}) {
        VideoInfo1_st in = layout;
        if (d->SetVideoInfo(&in, nullptr) < 0 || d->Load(name.c_str()) != 0) {
            error = path + ": frame 0 cannot be read";
            return false;
        }
    }
    // Odd orientation codes swap the sides: 640x480 with code 1 comes out as 480x640.
    const bool exchanged = layout.rotateFlip & 1;
    m_out = layout;
    m_out.width = exchanged ? layout.height : layout.width;
    m_out.height = exchanged ? layout.width : layout.height;
    m_out.pixelFormat = QX_PXF_24bppRGB;
    m_out.rotateFlip = 0;
    // Left at 0 here and read back through GetVideoInfo below, since picture steps through the
    // decoder's rows by this length.
    m_out.bytePerLine = 0;
    if (m_picture.SetVideoInfo(nullptr, &m_out) < 0) {
        error = path + ": its frames cannot be turned into 24-bit pictures";
        return false;
    }
    VideoInfo1_st out{};
    out.size = sizeof out;
    m_picture.GetVideoInfo(nullptr, &out);
    m_out = out;
    return true;
}

bool fsb_reader_ct::picture(int index, std::vector<unsigned char>& pixels) {
    if (m_picture.SetPosition(index) != index)
        return false;
    const auto* image = static_cast<const unsigned char*>(m_picture.GetFrameImage());
    if (!image)
        return false;
    // The caller gets rows without padding, so they are copied one by one: 5 pixels take 15 bytes
    // even if the decoder's rows are longer.
    const std::size_t row = static_cast<std::size_t>(m_out.width) * 3;
    pixels.resize(row * static_cast<std::size_t>(m_out.height));
    for (int y = 0; y < m_out.height; ++y)
        std::memcpy(pixels.data() + row * static_cast<std::size_t>(y),
                    image + static_cast<std::size_t>(m_out.bytePerLine) * static_cast<std::size_t>(y), row);
    return true;
}

bool fsb_reader_ct::telemetry(int index, StdMetaInfo_st& info) {
    // The frame has to be fetched before its telemetry is exported; moving to it is not taken as
    // enough.
    if (m_telemetry.SetPosition(index) != index || !m_telemetry.GetFrame())
        return false;
    return m_telemetry.ExportStdMetaInfo(&info) == 0;
}

}  // namespace qx_fsb
