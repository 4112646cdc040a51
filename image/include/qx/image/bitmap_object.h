// Bitmap objects: a qx_bitmap_st that records whether it owns its pixel buffer, and a packed
// YUV 4:2:2 picture built on it. Objects have no locks: one thread uses an object at a time.
#pragma once

#include <qx/export.h>
#include <qx/image/bitmap.h>
#include <qx/image/geometry.h>

// A descriptor plus an ownership word: an owning bitmap (Allocate), a view of foreign memory
// (SetInfo, copies) or a view of a sub-rectangle (SetClip). Passes as a qx_bitmap_st* to every
// image function. Used by one thread at a time.
class QX_TESSALY_API qx_bitmap_ct : public qx_bitmap_st {
public:
    qx_bitmap_ct();
    // Copies are views: they never own the pixels, even when the source object does.
    qx_bitmap_ct(const qx_bitmap_ct& other);
    explicit qx_bitmap_ct(const qx_bitmap_st* src);
    // A view of the part of src inside rect, as SetClip.
    qx_bitmap_ct(const qx_bitmap_st* src, const qx_rect_st* rect);
    // Moves take the descriptor and its ownership along (containers of owning bitmaps stay valid);
    // the source is left empty.
    qx_bitmap_ct(qx_bitmap_ct&& other) noexcept;
    qx_bitmap_ct& operator=(qx_bitmap_ct&& other) noexcept;
    virtual ~qx_bitmap_ct();

    // Drops what this object holds, then views src.
    void operator=(const qx_bitmap_st* src);
    // Drops what this object holds, then views other's pixels (ownership stays with other).
    qx_bitmap_ct& operator=(const qx_bitmap_ct& other);

    operator qx_bitmap_st*() { return this; }
    operator const qx_bitmap_st*() const { return this; }

    // > 0: owns a buffer of that many bytes; 0: empty or a view; -1: holds an attached descriptor.
    int IsAllocated() const { return allocated; }
    // The pixel-format code of bitPerPixel: 8, 9-16, 24, 32 bits; 0 for anything else.
    qx_pixelFormat_et GetPixelFormat() const;

    // The setters drop what the object holds (Free) and then view the given memory; they return 0.
    int SetInfo(const qx_bitmap_st* src);
    int SetInfo(int width, int height, int bitPerPixel, int bytePerLine, unsigned char* data);
    int SetInfo2(int width, int height, int pixelFormat, int align, unsigned char* data);
    // A view of src clipped to rect (zero width or height when they do not overlap). -1 for a null
    // pointer, leaving the object unchanged.
    int SetClip(const qx_bitmap_st* src, const qx_rect_st* rect);
    // Drops what the object holds and moves the view to new pixels of the same geometry.
    int ChangeBuffer(unsigned char* data);

    // Makes the object own a buffer for the given geometry and returns its size (0 for an empty
    // geometry). An owned buffer that is large enough is reused, never shrunk; a view is dropped
    // first, never written. With init, bytePerLine * height bytes are copied from it. Negative status on
    // failure (-2 impossible size, -6 no memory); the object then owns nothing.
    int Allocate(int width, int height, int bitPerPixel, int align, unsigned char* init);
    // QX_BMP_Clear on the pixels.
    int Clear(int value);
    // Takes src's descriptor without taking its buffer (state -1 when src has pixels). 0.
    int Attach(const qx_bitmap_st* src);
    // Hands the descriptor to out and returns the former ownership word (a positive size means the
    // caller now owns the buffer and frees it with QX_BMP_Free); the object stays a view. -1 for null.
    int Detach(qx_bitmap_st* out);
    // Releases an owned buffer (zeroing the descriptor) or drops an attached one; a view stays.
    virtual void Free();

protected:
    // All pixel memory of the class is obtained and released through these two.
    virtual int AllocBitmap(int width, int height, int bitPerPixel, int align);
    virtual void FreeBitmap();

    int allocated;

private:
    void view(const qx_bitmap_st* src);
    void releaseOwn();
};

// A packed YUV 4:2:2 picture: 16 bits per pixel, Y0 U Y1 V for each pair of pixels, lines a
// multiple of 4 bytes. Used by one thread at a time.
class QX_TESSALY_API av_yuv422_ct : public qx_bitmap_ct {
public:
    av_yuv422_ct();
    av_yuv422_ct(const av_yuv422_ct& other);
    av_yuv422_ct(av_yuv422_ct&& other) noexcept;
    ~av_yuv422_ct() override;
    av_yuv422_ct& operator=(const av_yuv422_ct& other);
    av_yuv422_ct& operator=(av_yuv422_ct&& other) noexcept;

    // Views a YUYV picture in foreign memory. 0.
    int avSetInfo(int width, int height, int bytePerLine, unsigned char* data);
    // Owns a buffer for width x height (reused when large enough); its size, 0, or a negative status.
    int avAllocate(int width, int height);
    // Converts a 24- or 32-bit B, G, R picture (BT.601 studio range; chroma of the first pixel of
    // each pair; an odd last pixel stands for its own pair), allocating to src's size when needed.
    // 0; the verification code of src or of this picture; -3 for a source of 8 to 16 bits.
    int avConvertFrom(const qx_bitmap_st* src);
};
