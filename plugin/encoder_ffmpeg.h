// The encoder behind Encoder_Create: frames converted to YUYV 4:2:2 and fed through a named pipe
// to a child `ffmpeg` program, which encodes them into the output file.
//
// Threads: the caller's thread runs every operation (one caller at a time); the encoding thread
// (m_child) only starts the child and waits for it, meeting the caller under its own lock.
#pragma once

#include "encoding_thread.h"

#include <qx/codec/base_encoder.h>
#include <qx/image/bitmap_object.h>
#include <qx/support/ipc_pipe_server.h>

#include <string>
#include <vector>

// Characters of the child's command line as it is logged, the terminator included.
constexpr int QX_ENCODER_COMMAND_CHARS = 1024;

class EncoderFFmpeg : public CBaseEncoder {
public:
    EncoderFFmpeg();
    ~EncoderFFmpeg() override;

    // 24-bit BGR, all sizes 0, frameCount -1, rates and extents 0.
    const VideoInfo1_st& getDefaultVideoInfo() const override;
    // "EncoderFFmpeg".
    const wchar_t* GetName() override;
    // Fills the built-in command line from the file record (converting `source` frames to the
    // 24-bit BGR it announces) and starts as OpenEx does. 0; 0xC0010016 null path; 0xC0030000
    // negative file mainHeaderSize; a transcoder refusal as it came; -1 / -2 as OpenEx.
    int Open(const wchar_t* path, const VideoInfo1_st* source, const VideoInfo1_st* file) override;
    // Starts the child on the host's command line (see encoder_command_line.h) and waits until it
    // has connected. 0; 0xC0010016 null path (or one of 260 characters or more); -1 the line is
    // refused or the pipe cannot be made; -2 the child did not start, ended or did not connect.
    int OpenEx(const wchar_t* path, const wchar_t* commandLine) override;
    // Ends the child's input, gives it the settings' finish time, then stops it.
    void Close() override;
    // Converts `image` (null: repeats the last frame), waits until the child has taken the
    // previous frame and writes this one whole into the pipe.
    // The bytes written; 0 when nothing is open; 0xC00n0000 the conversion failed (n: low four
    // bits of the transcoder's code); 0xC005xxxx the child has gone (errno in the low bits);
    // 0xC003115C the child took no frame within the settings' child wait and was stopped (the
    // encoder is closed).
    int AddFrame(void* header, void* image, void* footer) override;
    // Appends the settings' dummy frames, ends the input, waits for the child and renames the
    // output to `path` when that names another file (never replacing one). 0; 0xC0000002 nothing
    // open; 0xC003xxxx the child failed (its exit code in the low bits, 4444 when it was stopped);
    // 0xC0020000 + errno the rename failed.
    int Save(const wchar_t* path, void* header) override;

private:
    // OpenEx's work once the encoder is closed; keeps the conversion Open may have set up.
    int start(const wchar_t* path, const wchar_t* commandLine);
    // Stops a child at once, closes, and returns `result`.
    int fail(int result);

    ipc_pipeServer_ct m_pipe;
    std::wstring m_pipeName;
    wchar_t m_commandLine[QX_ENCODER_COMMAND_CHARS];  // the child's command line, for the log
    std::string m_workDir;
    encoding_thread_ct m_child;
    int m_childExit;     // exit code of the last child, -1 when none ended
    int m_childWaitMs;   // bound of every wait on the running child
    av_yuv422_ct m_yuv;  // the current frame in YUYV 4:2:2
    bool m_converts;     // frames go through the transcoder first (set up by Open)
    std::wstring m_settingsPath;
};
