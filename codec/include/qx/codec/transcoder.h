// Conversion of frames described by one VideoInfo1_st (in) into frames described by another (out):
// orientation, aspect fitting by crop or margins, nearest-neighbour scaling and pixel format, into a
// frame buffer of its own laid out as a frame of the out record; plus the mapping of points, sizes
// and rectangles between the two pictures.
#pragma once

#include <qx/codec/video_info.h>
#include <qx/export.h>
#include <qx/image/bitmap_object.h>
#include <qx/image/geometry.h>

// Conversion flags; the low byte is what SetVideoInOut and GetTxFlags return.
enum qx_txFlags_et : int {
    TX_ROTATE = 0x1,       // the in and out orientations differ
    TX_CLIP = 0x2,         // aspect fitting (crop or margins) is active
    TX_RESIZE = 0x4,       // the used source part and its place in the output differ in size
    TX_CONVERT = 0x8,      // the pixel formats differ
    TX_OUTROTATE = 0x100,  // odd out orientation: GetOutputImage turns the picture on request
    TX_DISPLAY = 0x200,    // out format is not 32-bit: GetDisplayImage converts on request
};

// One transcoder belongs to one codec object and is used by its caller's thread; no lock.
//
// Orientation codes mean "turn the picture by this code to see it upright": a stored frame of code
// `in` becomes a picture of code `out`, whatever the two codes (the transform is composed in the
// dihedral group of the eight codes, so mirrored codes combine correctly).
class QX_TESSALY_API Transcoder_ct {
public:
    Transcoder_ct();
    virtual ~Transcoder_ct();
    Transcoder_ct(const Transcoder_ct&) = delete;
    Transcoder_ct& operator=(const Transcoder_ct&) = delete;

    // Sets up the conversion of `in` frames into `out` frames; with `foldOutRotation` an out
    // orientation is folded into the out size (the output is then upright). Returns the low byte of
    // the flags, or a failure: 0xCFF0xxxx / 0xCFF1xxxx when CheckVideoInfo refuses in / out (low
    // bits: its result), subject 2 (0xCFF2FFFA) when the frame buffer cannot be allocated, subject
    // 3..7 nested when an intermediate picture cannot be made. After a failure Transcoding fails.
    int SetVideoInOut(const VideoInfo1_st* in, const VideoInfo1_st* out, bool foldOutRotation);
    // Converts one frame (`isImage`: `frame` is the image itself, else a whole frame whose image
    // starts behind the in frame header) into the frame buffer. 0; 0xCFF0FFFF for a null frame;
    // subject 1 (rotation), 2 (clip/resize), 3 (conversion) nested, or 0xCFF4FFFF when nothing is
    // set up. On failure the frame buffer's image is cleared, never left holding an older frame.
    int Transcoding(unsigned char* frame, bool isImage);
    // Releases the buffers and clears the flags.
    void Cleanup();

    int GetTxFlags() const { return m_txFlags & 0xFF; }
    const VideoInfo1_st& GetVideoInInfo() const { return m_videoIn; }
    const VideoInfo1_st& GetVideoOutInfo() const { return m_videoOut; }
    // The output frame (out header, image, footer; header and footer bytes belong to the owner) and
    // its image. Owned by the transcoder; valid until the next SetVideoInOut or Cleanup.
    unsigned char* GetFrameBuffer() const { return m_frameBuffer; }
    unsigned char* GetImageBuffer() const { return m_outImage.data; }
    // Views (owning nothing) of the image of the frame last given to Transcoding, in the caller's
    // memory, and of the output image in the frame buffer.
    qx_bitmap_st GetSourceImage() const { return m_srcImage; }
    qx_bitmap_st GetOutSrcImage() const { return m_outImage; }
    // The part of the output picture that the source covers.
    const qx_rectT_st<int>& GetOutputClip() const { return m_dstClip; }
    // The output picture turned by an odd out orientation, and at 32 bits per pixel (each made on
    // first request after a frame). Pixels owned by the transcoder: rewritten by the next
    // Transcoding, freed by SetVideoInOut or Cleanup.
    qx_bitmap_st GetOutputImage();
    qx_bitmap_st GetDisplayImage();

    // 0 or more for a usable record (the number of fields ValidateVideoInfo would fill in); -1 null,
    // -10 size below 52, -2 width or height below 1, -3 pixel format not accepted, -11 orientation
    // outside 0..7.
    static int CheckVideoInfo(const VideoInfo1_st* info);
    // size = 56; a bytePerLine below 1 by the four-byte rule; extents that are not both > 0 or both
    // 0 become 0.
    static void ValidateVideoInfo(VideoInfo1_st& info);

    // Turns a point given relative to the picture centre by an orientation code.
    static qx_pointT_st<int> RotateFlipPoint(qx_pointT_st<int> p, int code);
    // x and y scaled from the size of `from` to the size of `to` (truncating).
    static void ResizePoint(int& x, int& y, const qx_rectT_st<int>* from, const qx_rectT_st<int>* to);

    // Map a point, size or rectangle of the in picture into the out picture. `whole`: coordinates of
    // the upright pictures; otherwise coordinates of the stored frame and of the output frame.
    // Points are pixel-edge positions (0 .. width), so a rectangle maps onto the rectangle of the
    // same pixels. Valid after a successful SetVideoInOut.
    qx_pointT_st<int> TransPoint(qx_pointT_st<int> p, bool whole) const;
    qx_sizeT_st<int> TransSize(qx_sizeT_st<int> size, bool whole) const;
    qx_rectT_st<int> TransRect(const qx_rectT_st<int>* r, bool whole) const;

protected:
    void resizePoint(int& x, int& y) const;

private:
    int setUp();
    int convertFrame();

    VideoInfo1_st m_videoIn;
    VideoInfo1_st m_videoOut;
    int m_txFlags;
    int m_pending;
    unsigned char* m_frameBuffer;  // owned (new[]), zero-filled
    qx_bitmap_ct m_srcImage;
    int m_rotateFlip;
    qx_bitmap_ct m_rotImage;
    qx_rectT_st<int> m_srcClip;
    qx_rectT_st<int> m_dstClip;
    qx_bitmap_ct m_clipImage;
    qx_bitmap_ct m_sizedImage;
    qx_bitmap_ct m_dstView;
    qx_bitmap_ct m_outImage;
    qx_bitmap_ct m_outRotImage;
    qx_bitmap_ct m_displayImage;
};
