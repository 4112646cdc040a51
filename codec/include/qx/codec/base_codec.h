// Root of the codec classes: the video description, the current frame and the embedded transcoder.
// The classes are derived from in other libraries, so the order of the virtual operations of this
// class and of CBaseDecoder and CBaseEncoder is part of their interface: append, never reorder.
#pragma once

#include <qx/codec/codec_status.h>
#include <qx/codec/transcoder.h>
#include <qx/codec/video_info.h>
#include <qx/export.h>

#include <cwchar>

// Characters of a codec's file name, the terminator included.
constexpr int QX_CODEC_PATH_CHARS = 260;

// A codec object is used by one caller at a time and takes no locks.
class QX_TESSALY_API CBaseCodec {
public:
    // Leaves the record zeroed; the creator calls Initialize() once right after construction.
    CBaseCodec();
    virtual ~CBaseCodec();
    CBaseCodec(const CBaseCodec&) = delete;
    CBaseCodec& operator=(const CBaseCodec&) = delete;

    // Copies getDefaultVideoInfo() into the record and derives a missing bytePerLine (even rule).
    virtual void Initialize();
    // The class's constant default record (56 bytes, sizes -1 = not given, frameCount -1).
    virtual const VideoInfo1_st& getDefaultVideoInfo() const;
    // Frame header + image + frame footer of the record (a missing bytePerLine is derived and
    // stored first; sizes not given count as 0), and bytePerLine x height alone. -1 when the size
    // does not fit an int.
    virtual int GetFrameSize();
    virtual int GetImageSize();
    // Pieces of the current frame; null when there is no frame (or no header / footer). They point
    // into memory owned by the codec, valid until its next frame-reading call.
    virtual void* GetFrameHeader();
    virtual void* GetFrameImage();
    virtual void* GetFrameFooter();

protected:
    // Hook called by derived classes once they have filled their in record; does nothing here.
    void LogVideoInfo(VideoInfo1_st& info);

    wchar_t m_fileName[QX_CODEC_PATH_CHARS];  // path of the open file, empty when none
    VideoInfo1_st m_videoInfo;
    unsigned char* m_frame;  // current frame, not owned (mapped file, transcoder or player picture)
    Transcoder_ct m_transcoder;
};
