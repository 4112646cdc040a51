// Decoder of raw frame-store files (a main header followed by fixed-size frames, all described by
// one VideoInfo1_st that the caller supplies: the file carries no description of itself), and base
// of every other decoder.
#pragma once

#include <qx/codec/base_codec.h>
#include <qx/image/geometry.h>
#include <qx/support/fsb_file.h>

// m_videoInfo (the in record) describes the stored frames, m_videoOutInfo what the caller receives;
// the transcoder converts between them when they differ. One caller at a time; no lock.
class QX_TESSALY_API CBaseDecoder : public CBaseCodec {
public:
    CBaseDecoder();
    ~CBaseDecoder() override;

    // Also makes the out record a copy of the in record.
    void Initialize() override;
    // The current converted image when a conversion is active, else the stored image; calls
    // GetFrame() first. Null when there is no frame.
    void* GetFrameImage() override;

    // "CBaseDecoder".
    virtual const wchar_t* GetName();

protected:
    // Runs after each newly read frame; derived classes parse the frame's metadata here.
    virtual void LoadMetaInfo();

public:
    // Fills either record (either may be null); the out record is completed from the in record
    // first. 0; 0xC000000C / 0xC001000C when in / out declares fewer than 52 bytes.
    virtual int GetVideoInfo(VideoInfo1_st* in, VideoInfo1_st* out);
    // Takes the in record's layout (only while nothing is loaded) and the out record; once loaded,
    // sets up the transcoder. The transcoder's flags, or 0xC000000C / 0xC001000C (record size),
    // 0xC0020016 (out width or height below 1), 0xC0030016 (out pixel format), subject 4 nested
    // (transcoder refusal).
    virtual int SetVideoInfo(const VideoInfo1_st* in, const VideoInfo1_st* out);
    // The part of the out picture the source covers; the transcoder's flags & 6 (non-zero when an
    // aspect clip or a resize is active), 0xC0000016 for a null clip.
    virtual int GetVideoOutClip(qx_rectT_st<int>* clip);
    // Opens the file described by the in record and reads frame 0. 0; 0xC0000016 null path or a
    // path of 260 characters or more; 0xC0010009 no frame (missing, empty or short file, or a
    // layout not given); 0xC0020005 frame 0 unreadable (the file is closed again). The result is
    // also the position afterwards.
    virtual int Load(const wchar_t* path);
    // Sets the in geometry (four-byte rows), then Load(path).
    virtual int Load2(const wchar_t* path, int width, int height, int pixelFormat);
    // Closes the file (frame pointers handed out become invalid); records and position stay.
    virtual void Close();
    // The current frame: Load's result right after Load, else the last SetPosition result.
    virtual int GetPosition();
    // Moves to `index` clamped to the out range; returns the new position.
    virtual int SetPosition(int index);
    // -1: a frame-store file is wholly available.
    virtual int GetBufferingPos();
    // The main header, or null (no header, nothing open). After this call the pointer of an earlier
    // GetFrame() may be gone: the next GetFrame() maps the frame again.
    virtual void* GetMainHeader();
    // The whole stored frame at the position (header, image, footer; converted as a side effect),
    // or null. Valid until the next call that reads the file (GetFrame for another index,
    // GetMainHeader, Load, Close).
    virtual void* GetFrame();
    // SetPosition(index), then GetFrame() / GetFrameImage().
    virtual void* GetCachedFrame(int index);
    virtual void* GetCachedFrameImage(int index);

protected:
    static int checkGetVideoInfo(const VideoInfo1_st* info);
    static int checkSetVideoInfo(const VideoInfo1_st* info);
    void checkVideoOutFrameRange();

    VideoInfo1_st m_videoOutInfo;
    fsb_file_ct m_frameFile;
    int m_cachedIndex;  // frame whose data m_frame holds; -1 when none
    int m_position;     // current frame; Load's result after Load
};
