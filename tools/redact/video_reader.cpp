/*
 * Reads a video by frame number through the Decoder_* functions. open loads the file and stores
 * its size, row length and rate; wait_for_index then polls until the frame count is final. read
 * gives a 24-bit picture passed through upright, while read_planes gives the planes as stored.
 * Both move the position of the one decoder handle. set_display_turns has to follow open, because
 * it sizes the turning buffer from the stored width and height.
 */
#include "video_reader.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include <qx/codec/video_info.h>
#include <qx/image/bitmap.h>
#include <qx/image/rotate_flip.h>
#include <qx/plugin/plugin_api.h>

#include "interrupt.h"
#include "wide_path.h"

namespace qx_redact {
namespace {

// While the decoder still indexes the file, it is asked again at this pace, for at most kCountWait.
constexpr auto kCountPoll = std::chrono::milliseconds(20);
constexpr auto kCountWait = std::chrono::minutes(10);
// Decoder_Load's answers for a file without video and a file that is not media at all.
constexpr int kNoVideoStream = static_cast<int>(0xC000AC08u);
constexpr int kNotMedia = static_cast<int>(0xC000FFFCu);

std::string hex(int code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

}  // namespace

// A failed open leaves its decoder in m_decoder, so it is released here and not on the error
// paths.
VideoReader::~VideoReader() { Decoder_Destroy(m_decoder); }

bool VideoReader::open(const std::string& path, std::string* error, const std::string& index_path) {
    std::wstring wide, wide_index;
    if (!to_wide_path(path, &wide, error)) return false;
    if (!index_path.empty() && !to_wide_path(index_path, &wide_index, error)) return false;
    m_decoder = Decoder_Create();
    if (!m_decoder) {
        *error = "cannot create a decoder (out of memory)";
        return false;
    }
    Decoder_SetIndexFile(m_decoder, wide_index.c_str());
    const int rc = Decoder_Load(m_decoder, wide.c_str());
    m_open_code = rc;
    // The two named codes are negative as int, so they are compared before the general rc < -1
    // test would catch them. -1 and positive results get the last message.
    if (rc != 0) {
        *error = rc == kNoVideoStream  ? "holds no video stream"
                 : rc == kNotMedia    ? "not a video: FFmpeg cannot read it as media"
                 : rc < -1            ? "not a video the decoder can open (code " + hex(rc) + ")"
                                      : "the decoder opened it but delivered no first frame";
        return false;
    }
    VideoInfo1_st info{};
    info.size = sizeof info;
    if (Decoder_GetVideoInfo(m_decoder, &info, nullptr) != 0) {
        *error = "the decoder gave no description of the video";
        return false;
    }
    m_width = info.width;
    m_height = info.height;
    m_stride = static_cast<size_t>(info.bytePerLine);
    m_frame_count = info.frameCount;
    m_frame_rate = info.frameRate;
    // Rows may be padded but not shorter than 3 bytes per pixel: a width of 1920 needs at least
    // 5760.
    if (m_width < 1 || m_height < 1 || m_stride < static_cast<size_t>(m_width) * 3) {
        *error = "the decoder reported an unusable picture size";
        return false;
    }
    return true;
}

bool VideoReader::wait_for_index(const std::function<void(int)>& on_indexing, std::string* error) {
    const auto deadline = std::chrono::steady_clock::now() + kCountWait;
    // A value of 0 or more is progress; a negative one means the index is done and holds the
    // negated frame count, so -1500 stands for 1500 frames.
    int pos = Decoder_GetBufferingPos(m_decoder);
    while (pos >= 0 && !interrupted() && std::chrono::steady_clock::now() < deadline) {
        if (on_indexing) on_indexing(pos);
        std::this_thread::sleep_for(kCountPoll);
        pos = Decoder_GetBufferingPos(m_decoder);
    }
    // After an interrupt or the time limit pos is still not negative, and the count that open
    // stored stays in use.
    if (pos < 0) m_frame_count = -pos;
    if (m_frame_count < 1) {
        *error = "the decoder found no frames";
        return false;
    }
    return true;
}

void VideoReader::set_display_turns(int turns) {
    // The mask keeps the turns in 0 to 3, so 5 becomes 1 and -1 becomes 3. Turned rows are packed,
    // so the buffer needs the same number of bytes whichever side is the width.
    m_turns = turns & 3;
    m_upright.assign(m_turns ? static_cast<size_t>(m_width) * m_height * 3 : 0, 0);
}

const uint8_t* VideoReader::upright(const uint8_t* stored, std::string* error) {
    // Without turns the caller gets the decoder's own picture, whose rows are m_stride apart, as
    // stride() then reports.
    if (!m_turns) return stored;
    qx_bitmap_st src{}, dst{};
    QX_BMP_SetInfo(&src, m_width, m_height, 24, static_cast<int>(m_stride), const_cast<uint8_t*>(stored));
    QX_BMP_SetInfo(&dst, width(), height(), 24, static_cast<int>(stride()), m_upright.data());
    if (QX_BMP_RotateFlip(&src, m_turns, &dst) < 0) {
        *error = "turning the picture upright failed";
        return nullptr;
    }
    return m_upright.data();
}

const uint8_t* VideoReader::read(int frame, std::string* error) {
    if (Decoder_SetPosition(m_decoder, frame) != frame) {
        *error = "the decoder cannot go to this frame";
        return nullptr;
    }
    // The decoder waits for the frame asked for, or gives no picture when it cannot come.
    const void* picture = Decoder_GetFrameImage(m_decoder);
    // The position is checked again after the fetch, so that a picture of another frame is not
    // passed off as this one.
    if (picture && Decoder_GetPosition(m_decoder) == frame) return upright(static_cast<const uint8_t*>(picture), error);
    *error = "the decoder did not deliver this frame";
    return nullptr;
}

const QX_FramePlanes_st* VideoReader::read_planes(int frame, std::string* error) {
    if (Decoder_SetPosition(m_decoder, frame) != frame) {
        *error = "the decoder cannot go to this frame";
        return nullptr;
    }
    // Cleared for each call so that no pointers of the previous frame remain. The result points to
    // this member, which the next call overwrites.
    m_planes = QX_FramePlanes_st{};
    m_planes.size = sizeof m_planes;
    if (Decoder_GetFramePlanes(m_decoder, &m_planes) == 0 && m_planes.frame == frame) return &m_planes;
    *error = "the decoder did not deliver this frame";
    return nullptr;
}

bool VideoReader::frame_facts(int frame, bool* key, double* seconds) const {
    int keyFrame = 0;
    // On failure `key` is left as it was, so callers must look at the result first.
    if (Decoder_GetFrameFacts(m_decoder, frame, &keyFrame, seconds) != 0) return false;
    *key = keyFrame != 0;
    return true;
}

}  // namespace qx_redact
