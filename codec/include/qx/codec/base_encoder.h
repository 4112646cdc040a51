// Encoder of raw frame-store files, the format CBaseDecoder reads, and base of every other encoder.
#pragma once

#include <qx/codec/base_codec.h>

#include <cstdio>

// m_videoSrcInfo describes the frames handed to AddFrame, m_videoInfo the frames of the file; the
// transcoder converts between them. One caller at a time; no lock.
class QX_TESSALY_API CBaseEncoder : public CBaseCodec {
public:
    CBaseEncoder();
    ~CBaseEncoder() override;

    // Also makes the source record a copy of the file record.
    void Initialize() override;

    // "CBaseEncoder".
    virtual const wchar_t* GetName();
    // Creates (truncates) `path` and sets up the conversion from `source` to `file` frames (null:
    // the default record). The transcoder's flags; 0xC0000016 null path or a path of 260 characters
    // or more; 0xC0010000 the file cannot be created; 0xC0020016 file mainHeaderSize negative;
    // subject 3 nested (transcoder refusal). After a failure past the creation the file stays open
    // and empty until Close.
    virtual int Open(const wchar_t* path, const VideoInfo1_st* source, const VideoInfo1_st* file);
    // Creates `path` with default records; `options` is for derived classes. 0, 0xC0000016 or
    // 0xC0010000.
    virtual int OpenEx(const wchar_t* path, const wchar_t* options);
    // Flushes and closes the file under its name (no renaming as in Save); nothing if not open.
    virtual void Close();
    // Fills either record (either may be null). 0; 0xC000000C / 0xC001000C for a record of fewer
    // than 52 bytes.
    virtual int GetVideoInfo(VideoInfo1_st* source, VideoInfo1_st* file);
    // Writes the main header (the block, or zero bytes for null) at the start of the file. 0 (also
    // when the file has no main header), or 0xC0000000 + errno.
    virtual int SetMainHeader(void* header);
    // Appends one frame: header and footer from the arguments or, when null, from the frame
    // buffer; the image converted when the records differ. Bytes written, or a failure: the main
    // header's, subject 1 nested (conversion), 0xC0020000 / 0xC0030000 / 0xC0040000 + errno
    // (writing the frame header / image / footer), 0xC0000002 when no file is open.
    virtual int AddFrame(void* header, void* image, void* footer);
    // Finishes the file: rewrites the main header from `header` when given (result 1), closes the
    // file and, when `path` names another file, renames it there without replacing an existing
    // file (result 0). 0xC0000002 nothing open; 0xC0010000 + errno rewriting the header failed;
    // 0xC0020000 + errno the rename failed (EEXIST when the target exists; the file keeps its name).
    virtual int Save(const wchar_t* path, void* header);

protected:
    // The errno of a failed stream operation (the error indicator is cleared and the text logged),
    // or 0.
    int CheckFileError();

    VideoInfo1_st m_videoSrcInfo;
    FILE* m_file;
    int m_framesWritten;  // -1 while the main header is still to be written
};
