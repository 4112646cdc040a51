/*
 * Writes a main header and then frames of a fixed layout to a new file, passing images through
 * m_transcoder where a conversion is needed. Open() creates the file and sets up the transcoder,
 * AddFrame() appends one frame per call, and Save() can rewrite the header, closes the file and
 * moves it to its final path. m_framesWritten carries the state between them: -1 while the main
 * header is still due, 0 once frames can follow, then the number of complete frames. After a
 * successful Open(), m_frame is the transcoder's frame buffer, which supplies pieces a caller
 * leaves out.
 */
#include <qx/codec/base_encoder.h>

#include "record_rules.h"

#include <qx/support/fsb_file.h>
#include <qx/support/strings.h>
#include <qx/support/trace.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

constexpr int32_t kNullArgument = qx_codecStatus(0, QX_CODEC_INVALID_ARGUMENT);
constexpr int32_t kNotOpen = qx_codecStatus(0, QX_CODEC_NOT_OPEN);

// The failure of step `subject` from the stream error E.
int32_t write_failure(int subject, int error) {
    // An error of 0 or more is packed beside the step number; a value below 0 is already a status
    // and is nested under the step instead.
    return error < 0 ? qx_codecNest(error, subject) : qx_codecStatus(subject, error);
}

}  // namespace

CBaseEncoder::CBaseEncoder() : m_videoSrcInfo(), m_file(nullptr), m_framesWritten(-1) {}

// Ends a file that was never saved; fclose still writes out the buffered bytes, so frames added so
// far stay under the path given at opening.
CBaseEncoder::~CBaseEncoder() {
    if (m_file) {
        m_framesWritten = -1;
        std::fclose(m_file);
        m_file = nullptr;
        m_fileName[0] = L'\0';
    }
}

void CBaseEncoder::Initialize() {
    CBaseCodec::Initialize();
    m_videoSrcInfo = m_videoInfo;
}

const wchar_t* CBaseEncoder::GetName() { return L"CBaseEncoder"; }

// Creates the file of m_fileName; false (logged) when it cannot be created.
static bool create_file(const wchar_t* path, FILE*& file) {
    const char* systemPath = qx::codec::system_path(path);
    // Mode w empties an existing file, and e keeps the descriptor from being inherited by programs
    // started later.
    file = systemPath ? std::fopen(systemPath, "wbe") : nullptr;
    if (file)
        return true;
    // errno is read before the log calls, which could change it.
    const int error = systemPath ? errno : ENAMETOOLONG;
    QX_DBG::LogNL(QX_LOG_ERROR, "@ CBaseEncoder.Open() cannot open the file!");
    QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ CBaseEncoder.Open(\"%ls\") (%d) %ls", path, error, scq_wstrerror(error)));
    return false;
}

int CBaseEncoder::Open(const wchar_t* path, const VideoInfo1_st* source, const VideoInfo1_st* file) {
    Close();
    m_transcoder.Cleanup();  // no frame buffer of an earlier file may be written into this one
    m_frame = nullptr;
    if (!path)
        return kNullArgument;
    qx::codec::copy_record(m_videoSrcInfo, source ? source : &getDefaultVideoInfo());
    qx::codec::copy_record(m_videoInfo, file ? file : &getDefaultVideoInfo());
    if (m_videoSrcInfo.firstFrame >= 0 && m_videoSrcInfo.frameCount >= 1)
        m_videoInfo.frameCount = m_videoSrcInfo.frameCount;
    if (!qx::codec::store_path(m_fileName, path)) return kNullArgument;
    if (!create_file(path, m_file)) {
        m_fileName[0] = L'\0';
        return qx_codecStatus(1, 0);
    }

    VideoInfo1_st& f = m_videoInfo;
    // From here on a refusal leaves the created file open and m_fileName set, until Close(),
    // another open or the destructor ends it.
    if (f.mainHeaderSize < 0)
        return qx_codecStatus(2, QX_CODEC_INVALID_ARGUMENT);
    // With no header to write, SetMainHeader() returns early and would leave the counter at -1, so
    // the first AddFrame() would only bring it to 0.
    if (f.mainHeaderSize == 0)
        m_framesWritten = 0;
    // Frame pieces not given come from the source record, else are absent.
    if (f.frameHeaderSize < 0) f.frameHeaderSize = qx::codec::given(m_videoSrcInfo.frameHeaderSize);
    if (f.frameFooterSize < 0) f.frameFooterSize = qx::codec::given(m_videoSrcInfo.frameFooterSize);
    if (f.pixelFormat != 0 && f.bytePerLine == 0) {
        if (f.width == 0 || f.height == 0) {
            f.width = m_videoSrcInfo.width;
            f.height = m_videoSrcInfo.height;
        }
        // Set by row_exact now, before GetFrameSize() could fill the gap with row_even.
        f.bytePerLine = qx::codec::row_exact(f.width, f.pixelFormat);
    }
    const int flags = m_transcoder.SetVideoInOut(&m_videoSrcInfo, &m_videoInfo, false);
    if (flags < 0)
        return qx_codecNest(flags, 3);
    // From now on GetFrameHeader() and GetFrameFooter() lead into the outgoing frame, where
    // metadata can be placed before AddFrame() writes it.
    m_frame = m_transcoder.GetFrameBuffer();
    return flags;
}

int CBaseEncoder::OpenEx(const wchar_t* path, const wchar_t*) {
    Close();
    if (!path)
        return kNullArgument;
    m_videoSrcInfo = getDefaultVideoInfo();
    m_videoInfo = getDefaultVideoInfo();
    if (!qx::codec::store_path(m_fileName, path)) return kNullArgument;
    if (create_file(path, m_file))
        return 0;
    m_fileName[0] = L'\0';
    return qx_codecStatus(1, 0);
}

void CBaseEncoder::Close() {
    m_framesWritten = -1;
    if (m_file) {
        std::fflush(m_file);
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_fileName[0] = L'\0';
}

int CBaseEncoder::GetVideoInfo(VideoInfo1_st* source, VideoInfo1_st* file) {
    log_callStack_ct guard("CBaseEncoder", "GetVideoInfo()");
    if (source) {
        if (source->size < QX_VIDEO_INFO_MIN_SIZE)
            return qx_codecStatus(0, QX_CODEC_RECORD_TOO_SMALL);
        qx::codec::fill_record(source, m_videoSrcInfo);
    }
    if (file) {
        if (file->size < QX_VIDEO_INFO_MIN_SIZE)
            return qx_codecStatus(1, QX_CODEC_RECORD_TOO_SMALL);
        qx::codec::fill_record(file, m_videoInfo);
    }
    return 0;
}

int CBaseEncoder::CheckFileError() {
    if (!m_file || !std::ferror(m_file))
        return 0;
    const int error = errno;
    QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ CBaseEncoder \"%ls\": %ls", m_fileName, scq_wstrerror(error)));
    std::clearerr(m_file);
    return error;
}

// Writes `bytes` from `block` (zero bytes for null) at the current position.
static bool write_block(FILE* file, const void* block, size_t bytes) {
    if (block)
        return std::fwrite(block, 1, bytes, file) == bytes;
    // A null block is written as zeros in pieces: 10000 bytes go out as 4096, 4096 and 1808.
    static const unsigned char kZeros[4096] = {};
    for (size_t done = 0; done < bytes;) {
        const size_t part = std::min(bytes - done, sizeof kZeros);
        if (std::fwrite(kZeros, 1, part, file) != part)
            return false;
        done += part;
    }
    return true;
}

int CBaseEncoder::SetMainHeader(void* header) {
    if (m_videoInfo.mainHeaderSize < 1)
        return 0;
    if (!m_file)
        return kNotOpen;
    // Frames already written stay: the header is rewritten in place and writing goes on at the end.
    if (std::fseek(m_file, 0, SEEK_SET) != 0 ||
        !write_block(m_file, header, static_cast<size_t>(m_videoInfo.mainHeaderSize)) ||
        (m_framesWritten > 0 && std::fseek(m_file, 0, SEEK_END) != 0))
        return write_failure(0, CheckFileError() & 0xFFFF);
    if (m_framesWritten < 0)
        m_framesWritten = 0;
    return 0;
}

int CBaseEncoder::AddFrame(void* header, void* image, void* footer) {
    if (!m_file)
        return kNotOpen;
    if (m_framesWritten < 0) {
        // Reserves the header space with zeros, so frames start at the right offset and the real
        // header can be put in later by SetMainHeader() or Save().
        const int status = SetMainHeader(nullptr);
        if (status < 0)
            return status;
    }
    const void* pixels = image;
    // Without a conversion set up (a refused Open) the records say nothing about the caller's image.
    if (qx::codec::converts(m_transcoder) || !image || !m_transcoder.GetFrameBuffer()) {
        const int status = m_transcoder.Transcoding(static_cast<unsigned char*>(image), true);
        if (status < 0)
            return qx_codecNest(status, 1);
        // The converted pixels lie in the frame buffer behind its header; in the other case the
        // caller's image is written directly.
        pixels = GetFrameImage();
    }
    const VideoInfo1_st& f = m_videoInfo;
    const size_t headerBytes = static_cast<size_t>(qx::codec::given(f.frameHeaderSize));
    const size_t imageBytes = static_cast<size_t>(qx::codec::given(GetImageSize()));
    const size_t footerBytes = static_cast<size_t>(qx::codec::given(f.frameFooterSize));
    // The caller's header comes first, then the one in the frame buffer, and zeros when that is
    // null too; the footer follows the same order.
    if (headerBytes > 0 && !write_block(m_file, header ? header : GetFrameHeader(), headerBytes))
        return write_failure(2, CheckFileError());
    if (!write_block(m_file, pixels, imageBytes))
        return write_failure(3, CheckFileError());
    if (footerBytes > 0 && !write_block(m_file, footer ? footer : GetFrameFooter(), footerBytes))
        return write_failure(4, CheckFileError());
    // Counted once the pieces are all out, so a frame that failed midway is not included.
    ++m_framesWritten;
    return static_cast<int>(headerBytes + imageBytes + footerBytes);
}

// Returns 1 when a header was rewritten and no rename followed, 0 after a rename or when there was
// neither, and a negative status on failure.
int CBaseEncoder::Save(const wchar_t* path, void* header) {
    if (!m_file)
        return kNotOpen;
    log_callStack_ct guard("CBaseEncoder", "Save()");
    int result = 0;
    if (m_videoInfo.mainHeaderSize >= 1 && header) {
        const bool written = std::fseek(m_file, 0, SEEK_SET) == 0 &&
                             write_block(m_file, header, static_cast<size_t>(m_videoInfo.mainHeaderSize));
        result = written ? 1 : write_failure(1, CheckFileError());
    }
    // A write that fails only when the buffer goes out must not pass for a finished file.
    if (std::fflush(m_file) != 0 && result >= 0)
        result = write_failure(1, CheckFileError());
    wchar_t written[QX_CODEC_PATH_CHARS];
    // Close() clears m_fileName, so the name is copied first for the rename.
    std::wcscpy(written, m_fileName);
    Close();
    if (path && std::wcscmp(path, written) != 0) {
        const int error = fsb_renameNoReplace(written, path);
        if (error != 0) {
            QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ CBaseEncoder.Save(\"%ls\" -> \"%ls\") %ls", written, path,
                                                     scq_wstrerror(error)));
            return qx_codecStatus(2, error);
        }
        if (result >= 0)  // a failed header rewrite is not hidden by the rename
            result = 0;
    }
    return result;
}
