/*
 * Turns one video record into sizes and addresses: how many bytes a stored frame takes and where
 * its header, image and footer lie behind m_frame. Initialize() loads the defaults, and the size
 * methods then work from m_videoInfo as it stands at each call. The pointer methods add offsets to
 * m_frame, which derived classes set and which stays null until then.
 */
#include <qx/codec/base_codec.h>

#include "record_rules.h"

#include <climits>
#include <cstring>

namespace {

const VideoInfo1_st kDefaultVideoInfo = {
    sizeof(VideoInfo1_st), 0, 0, 0, 0, 0, -1, -1, -1, 0, -1, 0.0f, 0.0f, 0.0f,
};

}  // namespace

CBaseCodec::CBaseCodec() : m_frame(nullptr) {
    m_fileName[0] = L'\0';
    std::memset(&m_videoInfo, 0, sizeof m_videoInfo);
}

CBaseCodec::~CBaseCodec() = default;

void CBaseCodec::Initialize() {
    m_videoInfo = getDefaultVideoInfo();
    if (m_videoInfo.bytePerLine == 0 && m_videoInfo.width > 0 && m_videoInfo.height > 0 &&
        m_videoInfo.pixelFormat != 0)
        m_videoInfo.bytePerLine = qx::codec::row_even(m_videoInfo.width, m_videoInfo.pixelFormat);
}

const VideoInfo1_st& CBaseCodec::getDefaultVideoInfo() const { return kDefaultVideoInfo; }

int CBaseCodec::GetFrameSize() {
    if (m_videoInfo.bytePerLine == 0)
        m_videoInfo.bytePerLine = qx::codec::row_even(m_videoInfo.width, m_videoInfo.pixelFormat);
    const long long bytes = qx::codec::frame_bytes(m_videoInfo);
    return bytes < 0 ? -1 : static_cast<int>(bytes);
}

int CBaseCodec::GetImageSize() {
    // The product is formed in 64 bits, since 65536 bytes per line times 32768 lines is
    // 2147483648, one more than INT_MAX, and gives -1.
    const long long bytes = static_cast<long long>(qx::codec::given(m_videoInfo.bytePerLine)) *
                            qx::codec::given(m_videoInfo.height);
    return bytes > INT_MAX ? -1 : static_cast<int>(bytes);
}

void* CBaseCodec::GetFrameHeader() { return m_videoInfo.frameHeaderSize > 0 ? m_frame : nullptr; }

void* CBaseCodec::GetFrameImage() {
    return m_frame ? m_frame + qx::codec::given(m_videoInfo.frameHeaderSize) : nullptr;
}

void* CBaseCodec::GetFrameFooter() {
    if (!m_frame || m_videoInfo.frameFooterSize <= 0)
        return nullptr;
    return m_frame + qx::codec::given(m_videoInfo.frameHeaderSize) + GetImageSize();
}

void CBaseCodec::LogVideoInfo(VideoInfo1_st&) {}
