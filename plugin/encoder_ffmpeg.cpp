#include "encoder_ffmpeg.h"

#include "encoder_command_line.h"
#include "encoder_settings.h"
#include "transcoding.h"

#include <qx/image/bitmap.h>
#include <qx/support/paths.h>
#include <qx/support/strings.h>
#include <qx/support/text_convert.h>
#include <qx/support/trace.h>

#include <platform/ffmpeg_program.h>
#include <platform/program_files.h>
#include <platform/replace_file.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <unistd.h>

namespace {

constexpr int32_t kNullPath = qx_codecStatus(1, QX_CODEC_INVALID_ARGUMENT);
constexpr int32_t kNotOpen = qx_codecStatus(0, QX_CODEC_NOT_OPEN);
constexpr int32_t kNegativeMainHeader = qx_codecStatus(3, 0);
constexpr int kRefused = -1;
constexpr int kNotConnected = -2;
constexpr int kLargestSide = 32768;       // keeps a frame's byte count well inside an int
constexpr int kPipeFormat = QX_PXF_16bppGray;  // 16 bits per pixel: the YUYV frames of the pipe

const VideoInfo1_st kDefaultVideoInfo = {
    sizeof(VideoInfo1_st), 0, 0, QX_PXF_24bppRGB, 0, 0, 0, 0, 0, 0, -1, 0.0f, 0.0f, 0.0f,
};

void copy_record(VideoInfo1_st& to, const VideoInfo1_st& from) {
    std::memset(&to, 0, sizeof to);
    std::memcpy(&to, &from, std::min<std::size_t>(from.size, sizeof to));
}

// UTF-8 for the argument vector; false when the text would be cut by the scratch slot.
bool to_utf8(const std::wstring& text, std::string& out) {
    const char* utf8 = scq_ws_to_utf8(text.c_str());
    if (!utf8 || std::strlen(utf8) + 4 >= QX_SCRATCH_SLOT_CHARS) return false;
    out = utf8;
    return true;
}

// The path made absolute against the current folder (a relative path would otherwise be taken
// from the child's folder).
std::wstring absolute_path(const wchar_t* path) {
    if (path[0] == L'/') return path;
    const std::string cwd = qx::platform::working_folder();
    if (cwd.empty()) return path;
    return qx::support::to_wide(cwd.c_str()) + L"/" + path;
}

std::wstring folder_of(const std::wstring& path) {
    if (wsh_isDirectoryW(path.c_str())) return path;
    const std::size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos) return L".";
    return slash == 0 ? L"/" : path.substr(0, slash);
}

// Black in YUYV (Y 16, U and V 128), for dummy frames of an encoder that got no frame yet.
void fill_black(av_yuv422_ct& picture) {
    for (uint8_t* p = picture.data; p + 1 < picture.dataEnd; p += 2) {
        p[0] = 16;
        p[1] = 128;
    }
}

}  // namespace

EncoderFFmpeg::EncoderFFmpeg()
    : m_commandLine{},
      m_childExit(-1),
      m_childWaitMs(0),
      m_converts(false),
      m_settingsPath(encoder_settingsPath()) {}

EncoderFFmpeg::~EncoderFFmpeg() { EncoderFFmpeg::Close(); }

const VideoInfo1_st& EncoderFFmpeg::getDefaultVideoInfo() const { return kDefaultVideoInfo; }

const wchar_t* EncoderFFmpeg::GetName() { return L"EncoderFFmpeg"; }

int EncoderFFmpeg::fail(int result) {
    // A child of a failed open has nothing to finish: it is stopped at once, not given the finish time.
    m_pipe.close();
    m_childExit = m_child.finish(0);
    Close();
    return result;
}

int EncoderFFmpeg::Open(const wchar_t* path, const VideoInfo1_st* source, const VideoInfo1_st* file) {
    Close();
    m_transcoder.Cleanup();
    m_converts = false;
    m_frame = nullptr;
    if (!path || std::wcslen(path) >= QX_CODEC_PATH_CHARS) return kNullPath;
    copy_record(m_videoSrcInfo, source ? *source : getDefaultVideoInfo());
    copy_record(m_videoInfo, file ? *file : getDefaultVideoInfo());
    if (m_videoSrcInfo.firstFrame >= 0 && m_videoSrcInfo.frameCount >= 1)
        m_videoInfo.frameCount = m_videoSrcInfo.frameCount;
    std::wcscpy(m_fileName, path);

    VideoInfo1_st& f = m_videoInfo;
    if (f.mainHeaderSize < 0) return kNegativeMainHeader;
    if (f.mainHeaderSize == 0) m_framesWritten = 0;
    if (f.pixelFormat != 0 && f.bytePerLine == 0) {
        if (f.width == 0 || f.height == 0) {
            f.width = m_videoSrcInfo.width;
            f.height = m_videoSrcInfo.height;
        }
        f.bytePerLine = QX_PXF_GetBytePerLine(f.pixelFormat, f.width, 1);
    }
    if (f.frameRate < 1.0f) f.frameRate = m_videoSrcInfo.frameRate > 1.0f ? m_videoSrcInfo.frameRate : 25.0f;

    // The built-in line announces "bgr24" whatever the file record's format: convert to that.
    VideoInfo1_st announced = f;
    announced.pixelFormat = QX_PXF_24bppRGB;
    announced.bytePerLine = QX_PXF_GetBytePerLine(QX_PXF_24bppRGB, f.width, 1);
    const int flags = m_transcoder.SetVideoInOut(&m_videoSrcInfo, &announced, false);
    if (flags < 0) return flags;
    m_frame = m_transcoder.GetFrameBuffer();
    m_converts = transcoder_converts(m_transcoder);

    // The rate as %g writes it, with a '.' whatever the host's numeric locale.
    char rate[32] = {};
    std::to_chars(rate, rate + sizeof rate - 1, static_cast<double>(f.frameRate), std::chars_format::general, 6);
    wchar_t line[QX_ENCODER_COMMAND_CHARS];
    std::swprintf(line, QX_ENCODER_COMMAND_CHARS,
                  L"-y -f rawvideo -pix_fmt bgr24 -s %dx%d -r %s -re -an -i - -c:v libx264 -preset veryslow -qp 0",
                  f.width, f.height, rate);
    return start(path, line);
}

int EncoderFFmpeg::OpenEx(const wchar_t* path, const wchar_t* commandLine) {
    Close();
    m_transcoder.Cleanup();
    m_converts = false;
    m_frame = nullptr;
    m_videoSrcInfo = getDefaultVideoInfo();
    m_videoInfo = getDefaultVideoInfo();
    return start(path, commandLine);
}

int EncoderFFmpeg::start(const wchar_t* path, const wchar_t* commandLine) {
    if (!path || std::wcslen(path) >= QX_CODEC_PATH_CHARS) return kNullPath;
    const std::wstring output = absolute_path(path);
    if (output.size() >= QX_CODEC_PATH_CHARS) return kNullPath;
    std::wcscpy(m_fileName, output.c_str());
    m_childWaitMs = encoder_childWaitMs(m_settingsPath);

    // Distinct per object and per process, so that no two encoders ever share a pipe.
    wchar_t unique[64];
    std::swprintf(unique, 64, L"%016llX.%d", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)),
                  static_cast<int>(::getpid()));
    m_pipeName = std::wstring(L"\\\\.\\pipe\\") + GetName() + unique;

    encoder_command_st command;
    if (!encoder_rewriteCommandLine(commandLine, L"", output, command) || command.width < 1 || command.height < 1 ||
        command.width > kLargestSide || command.height > kLargestSide) {
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ EncoderFFmpeg.OpenEx(\"%ls\") command line refused: %ls",
                                                 m_fileName, command.problem.empty() ? L"size out of range"
                                                                                      : command.problem.c_str()));
        return fail(kRefused);
    }
    VideoInfo1_st& s = m_videoSrcInfo;
    VideoInfo1_st& f = m_videoInfo;
    s.width = f.width = command.width;
    s.height = f.height = command.height;
    s.pixelFormat = command.sourcePixelFormat;
    s.bytePerLine = QX_PXF_GetBytePerLine(s.pixelFormat, command.width, 1);
    f.pixelFormat = kPipeFormat;
    f.bytePerLine = QX_IMG_GetBytePerLine(16, command.width, 4);
    if (command.hasSourceRate) s.frameRate = command.sourceRate;
    if (command.hasFileRate) f.frameRate = command.fileRate;
    if (m_yuv.avAllocate(command.width, command.height) < 0) return fail(kRefused);
    fill_black(m_yuv);
    // Room for one frame: a writer hands a frame over at once and the flush waits for the reader.
    if (const int rc = m_pipe.create(m_pipeName.c_str(), f.bytePerLine * f.height); rc != 0) {
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ EncoderFFmpeg.OpenEx(\"%ls\") pipe %ls: %ls", m_fileName,
                                                 m_pipeName.c_str(), scq_wstrerror(rc)));
        return fail(kRefused);
    }
    command.arguments[command.inputIndex] = L"unix:" + std::wstring(scq_utf8_to_ws(m_pipe.path().c_str()));

    const std::wstring display = encoder_displayLine(command.arguments);
    std::wcsncpy(m_commandLine, display.c_str(), QX_ENCODER_COMMAND_CHARS - 1);
    m_commandLine[QX_ENCODER_COMMAND_CHARS - 1] = L'\0';

    const qx::platform::ffmpeg_program_st found = qx::platform::find_ffmpeg_program();
    if (!found.usable) {
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ EncoderFFmpeg.OpenEx(\"%ls\") QX_FFMPEG names %ls, which is not "
                                                 L"an executable file",
                                                 m_fileName, scq_utf8_to_ws(found.path.c_str())));
        return fail(kNotConnected);
    }
    const std::string& program = found.path;
    std::vector<std::string> arguments{program};
    for (const auto& a : command.arguments) {
        std::string utf8;
        if (!to_utf8(a, utf8)) return fail(kRefused);
        arguments.push_back(std::move(utf8));
    }
    std::string workDir;
    if (!to_utf8(folder_of(output), workDir)) return fail(kRefused);
    m_workDir = workDir;

    pid_t pid = 0;
    if (const int rc = m_child.start(program, arguments, m_workDir, m_commandLine, pid); rc != 0) {
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ EncoderFFmpeg.OpenEx(\"%ls\") %ls cannot start: %ls", m_fileName,
                                                 scq_utf8_to_ws(program.c_str()), scq_wstrerror(rc)));
        return fail(kNotConnected);
    }
    if (const int rc = m_pipe.accept(m_childWaitMs, pid, m_child.endedFd()); rc != 0) {
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ EncoderFFmpeg.OpenEx(\"%ls\") the child did not connect: %ls",
                                                 m_fileName, rc == ECANCELED ? L"it has ended" : scq_wstrerror(rc)));
        return fail(kNotConnected);
    }
    return 0;
}

void EncoderFFmpeg::Close() {
    const bool running = m_pipe.isConnected() || !m_pipe.path().empty();
    // A child that does not take its last frame in time is stuck: it gets no finish time.
    const bool stuck = m_pipe.isConnected() && m_pipe.flush(m_childWaitMs) == ETIMEDOUT;
    m_pipe.close();  // the child sees the end of its input
    if (running) m_childExit = m_child.finish(stuck ? 0 : encoder_finishWaitMs(m_settingsPath));
    CBaseEncoder::Close();
}

int EncoderFFmpeg::AddFrame(void*, void* image, void*) {
    // A frame without an image repeats the last one, converted or not.
    if (image && m_converts) {
        const int status = m_transcoder.Transcoding(static_cast<unsigned char*>(image), true);
        if (status < 0) return qx_codecStatus(status, 0);  // the transcoder's code in the subject nibble
        image = m_transcoder.GetImageBuffer();
    }
    if (!m_pipe.isConnected()) return 0;
    const VideoInfo1_st& s = m_videoSrcInfo;
    if (image) {
        qx_bitmap_st picture;
        QX_BMP_SetInfo(&picture, s.width, s.height, QX_PXF_GetBitPerPixel(s.pixelFormat), s.bytePerLine,
                       static_cast<uint8_t*>(image));
        if (const int rc = m_yuv.avConvertFrom(&picture); rc < 0) return qx_codecStatus(2, -rc);
    }
    // One frame in the pipe at a time, as in a pipe of one frame's room: the previous frame must
    // have been taken before this one goes in, so converting it overlapped the child's reading.
    const std::size_t bytes = static_cast<std::size_t>(m_videoInfo.bytePerLine) * m_videoInfo.height;
    int rc = m_pipe.flush(m_childWaitMs);
    if (rc == 0) rc = m_pipe.write(m_yuv.data, bytes, m_childWaitMs);
    if (rc == ETIMEDOUT) {
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ EncoderFFmpeg.AddFrame(\"%ls\") frame %d: the encoder took "
                                                 L"nothing for %d ms and is stopped",
                                                 m_fileName, m_framesWritten, m_childWaitMs));
        return fail(qx_codecStatus(3, kChildStoppedExitCode));
    }
    if (rc != 0) {
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ EncoderFFmpeg.AddFrame(\"%ls\") frame %d: %ls", m_fileName,
                                                 m_framesWritten, scq_wstrerror(rc)));
        return qx_codecStatus(5, rc);
    }
    ++m_framesWritten;
    return static_cast<int>(bytes);
}

int EncoderFFmpeg::Save(const wchar_t* path, void*) {
    if (!m_pipe.isConnected()) return kNotOpen;
    const int dummies = encoder_dummyFrames(m_settingsPath);
    for (int i = 0; i < dummies; ++i)
        if (AddFrame(nullptr, nullptr, nullptr) < 0) break;
    const std::wstring written = m_fileName;
    Close();
    if (m_childExit != 0) {
        QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ EncoderFFmpeg.Save(\"%ls\") the encoder ended with %d",
                                                 written.c_str(), m_childExit));
        return qx_codecStatus(3, m_childExit);
    }
    if (!path || absolute_path(path) == written) return 0;
    // Both converted whole: a target cut to a scratch slot would be another file.
    const std::string source = qx::support::to_utf8(written.c_str());
    const std::string target = qx::support::to_utf8(absolute_path(path).c_str());
    const int error = qx::platform::rename_no_replace(source.c_str(), target.c_str());
    if (error == 0) return 0;
    QX_DBG::LogNL(QX_LOG_ERROR, scq_swprintf(L"@ EncoderFFmpeg.Save(\"%ls\" -> \"%ls\") (%d) %ls", written.c_str(), path,
                                             error, scq_wstrerror(error)));
    return qx_codecStatus(2, error);
}
