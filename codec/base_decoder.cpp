/*
 * Reads frames of a fixed size from a file and hands out either the stored bytes or an image
 * converted by m_transcoder. Load() sizes a frame from the in record, opens the file, lets
 * SetVideoInfo() set up the conversion and reads frame 0 through GetFrame(). After that
 * SetPosition() selects a frame and GetFrame() fetches it, unless m_cachedIndex says that m_frame
 * already holds it. m_position doubles as the load status: a negative value can be an error code,
 * and GetFrame() returns null for it.
 */
#include <qx/codec/base_decoder.h>

#include "record_rules.h"

#include <qx/support/strings.h>
#include <qx/support/trace.h>

#include <algorithm>
#include <climits>

namespace {

// The first argument names the failing step or parameter and lands in the upper half: kInTooSmall
// is 0xC000000C and kOutTooSmall is 0xC001000C. As signed integers they are negative, which is how
// failures are told from flags and positions.
constexpr int32_t kNullArgument = qx_codecStatus(0, QX_CODEC_INVALID_ARGUMENT);
constexpr int32_t kInTooSmall = qx_codecStatus(0, QX_CODEC_RECORD_TOO_SMALL);
constexpr int32_t kOutTooSmall = qx_codecStatus(1, QX_CODEC_RECORD_TOO_SMALL);
constexpr int32_t kNoFrames = qx_codecStatus(1, QX_CODEC_NO_FRAMES);
constexpr int32_t kFrameUnreadable = qx_codecStatus(2, QX_CODEC_FRAME_UNREADABLE);

}  // namespace

CBaseDecoder::CBaseDecoder() : m_videoOutInfo(), m_cachedIndex(-1), m_position(-1) {}

CBaseDecoder::~CBaseDecoder() {
    m_frameFile.Close();
    m_fileName[0] = L'\0';
    m_frame = nullptr;
}

void CBaseDecoder::Initialize() {
    CBaseCodec::Initialize();
    m_videoOutInfo = m_videoInfo;
}

const wchar_t* CBaseDecoder::GetName() { return L"CBaseDecoder"; }

void CBaseDecoder::LoadMetaInfo() {}

int CBaseDecoder::checkGetVideoInfo(const VideoInfo1_st* info) {
    if (!info)
        return kNullArgument;
    return info->size < QX_VIDEO_INFO_MIN_SIZE ? kInTooSmall : 0;
}

int CBaseDecoder::checkSetVideoInfo(const VideoInfo1_st* info) { return checkGetVideoInfo(info); }

int CBaseDecoder::GetVideoInfo(VideoInfo1_st* in, VideoInfo1_st* out) {
    log_callStack_ct guard("CBaseDecoder", "GetVideoInfo()");
    if (in) {
        if (in->size < QX_VIDEO_INFO_MIN_SIZE)
            return kInTooSmall;
        qx::codec::fill_record(in, m_videoInfo);
    }
    if (out) {
        if (out->size < QX_VIDEO_INFO_MIN_SIZE)
            return kOutTooSmall;
        VideoInfo1_st& o = m_videoOutInfo;
        if (o.width < 1 || o.height < 1) {
            o.width = m_videoInfo.width;
            o.height = m_videoInfo.height;
            o.bytePerLine = 0;
        }
        if (o.pixelFormat == 0) {
            o.pixelFormat = m_videoInfo.pixelFormat;
            o.bytePerLine = 0;
        }
        if (o.bytePerLine == 0) o.bytePerLine = qx::codec::row_even(o.width, o.pixelFormat);
        // Negative means not given, while 0 is a real answer, a piece that is absent, and stays.
        if (o.mainHeaderSize < 0)
            o.mainHeaderSize = m_videoInfo.mainHeaderSize;
        if (o.frameHeaderSize < 0)
            o.frameHeaderSize = m_videoInfo.frameHeaderSize;
        if (o.frameFooterSize < 0)
            o.frameFooterSize = m_videoInfo.frameFooterSize;
        if (o.frameCount < 1)
            o.frameCount = m_videoInfo.frameCount;
        qx::codec::fill_record(out, o);
    }
    return 0;
}

int CBaseDecoder::SetVideoInfo(const VideoInfo1_st* in, const VideoInfo1_st* out) {
    log_callStack_ct guard("CBaseDecoder", "SetVideoInfo()");
    VideoInfo1_st& v = m_videoInfo;
    // Once frames are counted, the file has been opened with this frame size, so the stored layout
    // is frozen and just the extents can still change.
    const bool loaded = v.frameCount >= 1;
    if (in) {
        if (in->size < QX_VIDEO_INFO_MIN_SIZE)
            return kInTooSmall;
        const VideoInfo1_st& d = getDefaultVideoInfo();
        if (!loaded) {
            const bool sized = in->width >= 1 && in->height >= 1;
            v.width = sized ? in->width : d.width;
            v.height = sized ? in->height : d.height;
            v.pixelFormat = qx::codec::format_accepted(in->pixelFormat) ? in->pixelFormat : d.pixelFormat;
            v.rotateFlip = in->rotateFlip >= 0 && in->rotateFlip <= 7 ? in->rotateFlip : d.rotateFlip;
            // A given row is kept when it holds at least the exact row: if that is 300 bytes, 304
            // is kept as padding and 299 is replaced by the row_even value.
            const int exact = qx::codec::row_exact(in->width, in->pixelFormat);
            v.bytePerLine = exact > 0 && in->bytePerLine >= exact ? in->bytePerLine
                                                                  : qx::codec::row_even(in->width, in->pixelFormat);
            v.mainHeaderSize = in->mainHeaderSize >= 0 ? in->mainHeaderSize : d.mainHeaderSize;
            v.frameHeaderSize = in->frameHeaderSize >= 0 ? in->frameHeaderSize : d.frameHeaderSize;
            v.frameFooterSize = in->frameFooterSize >= 0 ? in->frameFooterSize : d.frameFooterSize;
        }
        const bool extents = in->extentX > 0.0f && in->extentY > 0.0f;
        v.extentX = extents ? in->extentX : d.extentX;
        v.extentY = extents ? in->extentY : d.extentY;
    }

    VideoInfo1_st& o = m_videoOutInfo;
    if (out) {
        if (out->size < QX_VIDEO_INFO_MIN_SIZE)
            return kOutTooSmall;
        qx::codec::copy_record(o, out);
        if (o.width < 1 || o.height < 1) {
            o.width = v.width;
            o.height = v.height;
        }
        if (!qx::codec::format_accepted(o.pixelFormat)) o.pixelFormat = v.pixelFormat;
    } else {
        o = v;
    }
    if (o.width < 1 || o.height < 1)
        return qx_codecStatus(2, QX_CODEC_INVALID_ARGUMENT);
    if (!qx::codec::format_accepted(o.pixelFormat)) return qx_codecStatus(3, QX_CODEC_INVALID_ARGUMENT);
    o.size = QX_VIDEO_INFO_MIN_SIZE;
    o.bytePerLine = qx::codec::row_even(o.width, o.pixelFormat);
    // Written as a negation so that a NaN extent, which fails the > test, is replaced too.
    if (!(o.extentX > 0.0f && o.extentY > 0.0f)) {
        o.extentX = v.extentX;
        o.extentY = v.extentY;
    }
    if (v.frameCount < 1)
        return 0;  // the transcoder is set up once a file is loaded

    checkVideoOutFrameRange();
    // The cached frame was converted under the former setup, so the next GetFrame() must read and
    // convert it again even at the same position.
    m_cachedIndex = -1;
    const int flags = m_transcoder.SetVideoInOut(&v, &o, true);
    if (flags < 0) {
        // The refused out record is not kept: frames are delivered as stored, and said to be.
        const int firstFrame = o.firstFrame, frameCount = o.frameCount;
        o = v;
        o.firstFrame = firstFrame;
        o.frameCount = frameCount;
        m_transcoder.SetVideoInOut(&v, &o, true);
        o = m_transcoder.GetVideoOutInfo();
        return qx_codecNest(flags, 4);
    }
    o = m_transcoder.GetVideoOutInfo();
    return flags;
}

void CBaseDecoder::checkVideoOutFrameRange() {
    VideoInfo1_st& o = m_videoOutInfo;
    if (o.frameCount < 1) {
        o.firstFrame = m_videoInfo.firstFrame;
        o.frameCount = m_videoInfo.frameCount;
        return;
    }
    if (o.firstFrame < 0)
        return;  // GetFrame still refuses positions outside the file
    // The sum is taken in 64 bits because both terms can be large. With 100 frames in the file, a
    // start of 90 and a count of 20 end at 110, so the count becomes 10; a start of 120 leaves 0.
    const long long end = static_cast<long long>(o.firstFrame) + o.frameCount;
    if (end > m_videoInfo.frameCount)
        o.frameCount = static_cast<int>(std::max<long long>(0, m_videoInfo.frameCount - o.firstFrame));
}

int CBaseDecoder::GetVideoOutClip(qx_rectT_st<int>* clip) {
    if (!clip)
        return kNullArgument;
    *clip = m_transcoder.GetOutputClip();
    return m_transcoder.GetTxFlags() & (TX_CLIP | TX_RESIZE);
}

int CBaseDecoder::Load(const wchar_t* path) {
    log_callStack_ct guard("CBaseDecoder", "Load()");
    QX_DBG::LogNL(QX_LOG_INFO, path);
    if (!path || !qx::codec::store_path(m_fileName, path)) {
        QX_DBG::LogNL(QX_LOG_ERROR, "@ CBaseDecoder.Load() no path, or a path of 260 characters or more");
        m_fileName[0] = L'\0';
        m_position = kNullArgument;
        return kNullArgument;
    }
    // Sizes not given describe a layout without those pieces.
    VideoInfo1_st& v = m_videoInfo;
    v.mainHeaderSize = qx::codec::given(v.mainHeaderSize);
    v.frameHeaderSize = qx::codec::given(v.frameHeaderSize);
    v.frameFooterSize = qx::codec::given(v.frameFooterSize);
    // Also stores a missing row in the record. A result of -1 for an oversized frame fails the > 0
    // test below, so it is not cast to unsigned.
    const int frameSize = GetFrameSize();
    v.firstFrame = 0;
    v.frameCount = frameSize > 0 ? m_frameFile.OpenRead(path, static_cast<uint32_t>(v.mainHeaderSize),
                                                        static_cast<uint32_t>(frameSize))
                                 : 0;
    // Without this reset a second Load() could find position 0 still cached and return the pointer
    // into the earlier file.
    m_cachedIndex = -1;
    m_position = 0;
    m_frame = nullptr;
    if (v.frameCount <= 0) {
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ CBaseDecoder.Load(\"%ls\") no frame of %d bytes behind a "
                                                 L"main header of %d bytes",
                                                 path, frameSize, v.mainHeaderSize));
        m_fileName[0] = L'\0';
        m_position = kNoFrames;
        return kNoFrames;
    }
    // The in record is passed to itself: frameCount is already 1 or more, so its layout is left
    // alone. The null out makes the out record a copy of it, so a different output is requested
    // after Load().
    SetVideoInfo(&m_videoInfo, nullptr);
    if (!GetFrame()) {
        m_position = kFrameUnreadable;
        Close();
    }
    return m_position;
}

int CBaseDecoder::Load2(const wchar_t* path, int width, int height, int pixelFormat) {
    m_videoInfo.width = width;
    m_videoInfo.height = height;
    m_videoInfo.pixelFormat = pixelFormat;
    m_videoInfo.bytePerLine = qx::codec::row_four(width, pixelFormat);
    return Load(path);
}

void CBaseDecoder::Close() {
    if (m_frameFile.IsOpened())
        m_frameFile.Close();
    m_fileName[0] = L'\0';
    // m_cachedIndex may still equal the position, and this null is then what GetFrame() returns.
    m_frame = nullptr;
}

int CBaseDecoder::GetPosition() { return m_position; }

int CBaseDecoder::SetPosition(int index) {
    // The range is applied in 64 bits, lower bound first. With a first frame of 10 and a count of
    // 5, index 3 gives 10 and index 20 gives 14. A count of 0 puts the end at first - 1, so for a
    // first frame of 0 the result is -1, which GetFrame() refuses.
    const long long first = m_videoOutInfo.firstFrame;
    const long long last = first + m_videoOutInfo.frameCount - 1;
    long long position = index;
    if (position < first)
        position = first;
    if (position > last)
        position = last;
    m_position = static_cast<int>(std::clamp<long long>(position, INT_MIN, INT_MAX));
    return m_position;
}

int CBaseDecoder::GetBufferingPos() { return -1; }

void* CBaseDecoder::GetMainHeader() {
    if (m_videoInfo.mainHeaderSize < 1)
        return nullptr;
    // The header window replaces the one that holds the current frame: its pointer is gone until
    // the next GetFrame maps it again.
    m_cachedIndex = -1;
    m_frame = nullptr;
    return m_frameFile.GetHeaderBuffer();
}

void* CBaseDecoder::GetFrame() {
    if (m_position < 0)
        return nullptr;
    if (m_position == m_cachedIndex)
        return m_frame;
    m_frame = static_cast<unsigned char*>(m_frameFile.GetFrameBuffer(m_position, false));
    // Dropped before the checks, so a frame that fails to map or convert is tried again on the
    // next call instead of being taken from the cache.
    m_cachedIndex = -1;
    if (!m_frame)
        return nullptr;
    if (qx::codec::converts(m_transcoder)) {
        const int status = m_transcoder.Transcoding(m_frame, false);
        if (status < 0) {
            QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ CBaseDecoder.GetFrame(\"%ls\") frame %d cannot be converted "
                                                     L"(0x%08X)",
                                                     m_fileName, m_position, static_cast<unsigned>(status)));
            m_frame = nullptr;
            return nullptr;
        }
    }
    // Runs while m_frame points at the stored frame, since overrides parse its header and footer,
    // and is skipped on a cache hit.
    LoadMetaInfo();
    m_cachedIndex = m_position;
    return m_frame;
}

void* CBaseDecoder::GetFrameImage() {
    if (!GetFrame())
        return nullptr;
    // GetFrame() above has converted the frame, or kept the earlier conversion of the same one, so
    // the image buffer matches the position.
    if (qx::codec::converts(m_transcoder)) return m_transcoder.GetImageBuffer();
    return m_frame + qx::codec::given(m_videoInfo.frameHeaderSize);
}

void* CBaseDecoder::GetCachedFrame(int index) {
    SetPosition(index);
    return GetFrame();
}

void* CBaseDecoder::GetCachedFrameImage(int index) {
    SetPosition(index);
    return GetFrameImage();
}
