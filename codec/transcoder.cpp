/*
 * Converts video frames from one record's layout to another's through a chain of bitmaps: turn,
 * crop or resize, then change the pixel format into an owned frame buffer. SetVideoInOut must
 * succeed first; it picks the needed stages, keeps them as bits in m_txFlags and allocates their
 * pictures. Transcoding then runs those stages for each frame, and a skipped stage takes over the
 * bitmap description of the one before it. The turned output and the display picture are made only
 * when asked for, with m_pending recording which are still out of date.
 */
#include <qx/codec/transcoder.h>

#include "orientation.h"
#include "record_rules.h"

#include <qx/codec/codec_status.h>
#include <qx/image/convert.h>
#include <qx/image/copy_resize.h>
#include <qx/image/rotate_flip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace {

// The stages that Transcoding leaves to GetOutputImage and GetDisplayImage.
constexpr int kDerivedWork = TX_OUTROTATE | TX_DISPLAY;

int bits_of(int pixelFormat) { return QX_PXF_GetBitPerPixel(pixelFormat); }

// Aspect fitting of one axis: margins in the output when it is relatively wider, else a centred
// crop of the source. Single precision, rounded by adding 0.5, as the records' extents are floats.
void fit_axis(float extentIn, float extentOut, int outLength, int sourceLength, int& dstPos, int& dstLength,
              int& srcPos, int& srcLength) {
    // With extents 4 in and 5 out, an output of 1000 pixels uses 800 of them after a margin of
    // 100. With 5 in and 4 out, 800 of 1000 source pixels are taken from position 100.
    if (extentOut > extentIn) {
        dstLength = static_cast<int>(static_cast<float>(outLength) * extentIn / extentOut + 0.5f);
        dstPos = (outLength - dstLength) >> 1;
    } else {
        srcLength = static_cast<int>(static_cast<float>(sourceLength) * extentOut / extentIn + 0.5f);
        srcPos = (sourceLength - srcLength) >> 1;
    }
}

bool same_rect(const qx_rectT_st<int>& a, const qx_rectT_st<int>& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

Transcoder_ct::Transcoder_ct()
    : m_videoIn(), m_videoOut(), m_txFlags(0), m_pending(0), m_frameBuffer(nullptr), m_rotateFlip(0),
      m_srcClip(), m_dstClip() {}

Transcoder_ct::~Transcoder_ct() { delete[] m_frameBuffer; }

// m_outImage points into the frame buffer, so it is emptied when the buffer goes. The null buffer
// also makes Transcoding refuse frames until a new setup succeeds.
void Transcoder_ct::Cleanup() {
    m_sizedImage.Free();
    delete[] m_frameBuffer;
    m_frameBuffer = nullptr;
    m_outImage.SetInfo(0, 0, 0, 0, nullptr);
    m_txFlags = 0;
    m_pending = 0;
}

// Returns the stage bits, zero or more, or a negative status nested with the step that failed: 0
// for the in record, 1 for the out record, higher numbers from setUp. The old setup is gone even
// when the new records are refused.
int Transcoder_ct::SetVideoInOut(const VideoInfo1_st* in, const VideoInfo1_st* out, bool foldOutRotation) {
    Cleanup();
    int check = CheckVideoInfo(in);
    if (check < 0)
        return qx_transcoderNest(check, 0);
    qx::codec::copy_record(m_videoIn, in);
    // Works on the member copy, so the caller's record is left as it was.
    ValidateVideoInfo(m_videoIn);
    check = CheckVideoInfo(out);
    if (check < 0)
        return qx_transcoderNest(check, 1);
    qx::codec::copy_record(m_videoOut, out);
    if (foldOutRotation && m_videoOut.rotateFlip != 0) {
        // An odd code holds a quarter turn, which exchanges the sides: 1920 x 1080 becomes 1080 x
        // 1920, and the extents follow.
        if (m_videoOut.rotateFlip & 1) {
            std::swap(m_videoOut.width, m_videoOut.height);
            std::swap(m_videoOut.extentX, m_videoOut.extentY);
        }
        m_videoOut.rotateFlip = 0;
        // The row size belonged to the width before the fold, so it is cleared ahead of
        // validation.
        m_videoOut.bytePerLine = 0;
    }
    ValidateVideoInfo(m_videoOut);
    const int status = setUp();
    if (status < 0) {  // nothing half set up may convert a frame
        delete[] m_frameBuffer;
        m_frameBuffer = nullptr;
        m_outImage.SetInfo(0, 0, 0, 0, nullptr);
    }
    return status;
}

// Decides the stages in the order convertFrame runs them, since each picture's size comes from the
// stage before.
int Transcoder_ct::setUp() {
    const VideoInfo1_st& in = m_videoIn;
    const VideoInfo1_st& out = m_videoOut;
    // Only the shape is known here; Transcoding supplies the pixels of each frame.
    m_srcImage.SetInfo(in.width, in.height, bits_of(in.pixelFormat), in.bytePerLine, nullptr);

    const long long image = static_cast<long long>(out.height) * out.bytePerLine;
    // The buffer holds header, picture and footer in one block, with m_outImage pointing past the
    // header. It starts zeroed, which gives the margins outside m_dstClip their initial content.
    const long long frame = image + qx::codec::given(out.frameHeaderSize) + qx::codec::given(out.frameFooterSize);
    m_frameBuffer = frame > 0 && frame <= INT32_MAX ? new (std::nothrow) unsigned char[frame]() : nullptr;
    if (!m_frameBuffer)
        return qx_transcoderNest(QX_IMG_ERR_NOMEM, 2);
    m_outImage.SetInfo(out.width, out.height, bits_of(out.pixelFormat), out.bytePerLine,
                       m_frameBuffer + qx::codec::given(out.frameHeaderSize));

    if (in.rotateFlip == out.rotateFlip) {
        m_rotImage.SetInfo(m_srcImage);
        m_rotateFlip = 0;
    } else {
        m_txFlags |= TX_ROTATE;
        m_rotateFlip = qx::codec::orientation_change(in.rotateFlip, out.rotateFlip);
        // After a quarter turn the picture is as wide as the source was high.
        const bool exchanged = m_rotateFlip & 1;
        const int allocated = m_rotImage.Allocate(exchanged ? in.height : in.width, exchanged ? in.width : in.height,
                                                  m_srcImage.bitPerPixel, 0, nullptr);
        if (allocated < 0)
            return qx_transcoderNest(allocated, 3);
    }

    // Without given extents the whole turned picture goes to the whole output.
    m_srcClip = {0, 0, m_rotImage.width, m_rotImage.height};
    m_dstClip = {0, 0, out.width, out.height};
    // Validated extents are both given (> 0) or both 0.
    const bool extentsGiven = in.extentX > 0.0f && out.extentX > 0.0f;
    const bool sameExtents = in.extentX == out.extentX && in.extentY == out.extentY;
    // Equal extents and equal rectangles would fit to the full picture anyway, so the stage is
    // skipped. The two axes are fitted separately, so one can get margins while the other is
    // cropped.
    if (extentsGiven && !(sameExtents && same_rect(m_srcClip, m_dstClip))) {
        m_txFlags |= TX_CLIP;
        fit_axis(in.extentX, out.extentX, out.width, m_srcClip.width, m_dstClip.x, m_dstClip.width, m_srcClip.x,
                 m_srcClip.width);
        fit_axis(in.extentY, out.extentY, out.height, m_srcClip.height, m_dstClip.y, m_dstClip.height, m_srcClip.y,
                 m_srcClip.height);
    }
    // Positions count as well as sizes, so a rectangle that has merely moved also sets TX_RESIZE.
    if (!same_rect(m_srcClip, m_dstClip))
        m_txFlags |= TX_RESIZE;

    if (m_txFlags & (TX_CLIP | TX_RESIZE)) {
        if (m_clipImage.SetClip(m_rotImage, &m_srcClip) < 0)
            return qx_transcoderNest(QX_IMG_ERR_NULL, 4);
        // Sized to the target rectangle, not the whole output, and still in the source's depth
        // because the format changes in the last stage.
        const int allocated = m_sizedImage.Allocate(m_dstClip.width, m_dstClip.height, m_rotImage.bitPerPixel, 0, nullptr);
        if (allocated < 0)
            return qx_transcoderNest(allocated, 5);
    } else {
        m_sizedImage.SetInfo(m_rotImage);
    }

    if (in.pixelFormat != out.pixelFormat)
        m_txFlags |= TX_CONVERT;

    if (out.rotateFlip & 1) {
        m_txFlags |= TX_OUTROTATE;
        const int allocated = m_outRotImage.Allocate(out.height, out.width, m_outImage.bitPerPixel, 0, nullptr);
        if (allocated < 0)
            return qx_transcoderNest(allocated, 6);
    } else {
        m_outRotImage.SetInfo(m_outImage);
    }

    // Output that is already 32-bit ARGB serves as the display picture directly; other formats
    // need a picture of their own.
    if (out.pixelFormat == QX_PXF_32bppARGB) {
        m_displayImage.SetInfo(m_outRotImage);
    } else {
        m_txFlags |= TX_DISPLAY;
        const int allocated = m_displayImage.Allocate(m_outRotImage.width, m_outRotImage.height, 32, 0, nullptr);
        if (allocated < 0)
            return qx_transcoderNest(allocated, 7);
    }
    return m_txFlags & 0xFF;
}

// With isImage set, frame points at the pixels themselves; otherwise the in record's header is
// skipped first.
int Transcoder_ct::Transcoding(unsigned char* frame, bool isImage) {
    if (!frame)
        return qx_transcoderNest(QX_IMG_ERR_NULL, 0);
    if (!m_frameBuffer)
        return qx_transcoderNest(QX_IMG_ERR_NULL, 4);
    // The source bitmap refers to the caller's memory without a copy, so the frame must stay valid
    // throughout the call.
    m_srcImage.ChangeBuffer(isImage ? frame : frame + qx::codec::given(m_videoIn.frameHeaderSize));
    const int status = convertFrame();
    // Set again for each frame, after a failed conversion too, so the getters don't return
    // pictures made from an earlier one.
    m_pending = m_txFlags & kDerivedWork;
    if (status < 0)  // never leave the previous frame's picture behind as if it were this one
        std::memset(m_outImage.data, 0, static_cast<size_t>(m_outImage.bytePerLine) * m_outImage.height);
    return status;
}

// The second number in each nested status names the stage that failed: 1 turning, 2 cropping or
// resizing, 3 writing to the output.
int Transcoder_ct::convertFrame() {
    int status = 0;
    if (m_txFlags & TX_ROTATE) {
        status = QX_BMP_RotateFlip(m_srcImage, m_rotateFlip, m_rotImage);
        if (status < 0)
            return qx_transcoderNest(status, 1);
    } else {
        // Repeated for each frame because ChangeBuffer gave m_srcImage a new address; the
        // description taken in setUp had no pixels.
        m_rotImage.SetInfo(m_srcImage);
    }

    if (m_txFlags & (TX_CLIP | TX_RESIZE)) {
        // The clip is taken again for the same reason: m_rotImage may now refer to another frame's
        // memory.
        m_clipImage.SetClip(m_rotImage, &m_srcClip);
        // Cropping without a change of rectangle needs no scaling, so a plain copy does.
        status = m_txFlags & TX_RESIZE ? QX_BMP_Resize(m_clipImage, m_sizedImage, false)
                                       : QX_BMP_Copy(m_clipImage, nullptr, m_sizedImage, 0, 0);
        if (status < 0)
            return qx_transcoderNest(status, 2);
    } else {
        m_sizedImage.SetInfo(m_rotImage);
    }

    if (m_txFlags & TX_CONVERT) {
        // The conversion takes no target position, so a view limited to m_dstClip places it inside
        // the margins. The copy below takes the position as arguments instead.
        m_dstView.SetClip(m_outImage, &m_dstClip);
        status = QX_BMP_Convert(m_sizedImage, m_dstView);
    } else {
        status = QX_BMP_Copy(m_sizedImage, nullptr, m_outImage, m_dstClip.x, m_dstClip.y);
    }
    return status < 0 ? qx_transcoderNest(status, 3) : 0;
}

// Turns the output at most once per converted frame: the first call clears the bit and later ones
// return the stored picture.
qx_bitmap_st Transcoder_ct::GetOutputImage() {
    if (m_pending & TX_OUTROTATE) {
        QX_BMP_RotateFlip(m_outImage, m_videoOut.rotateFlip, m_outRotImage);
        m_pending &= ~TX_OUTROTATE;
    }
    return m_outRotImage;
}

qx_bitmap_st Transcoder_ct::GetDisplayImage() {
    if (m_pending & TX_DISPLAY) {
        // The display picture is made from the turned output, which may itself still be pending,
        // so that has to be brought up to date first.
        GetOutputImage();
        // The whole picture: both have the same size, and the margins are part of what is shown.
        QX_BMP_Convert(m_outRotImage, m_displayImage);
        m_pending &= ~TX_DISPLAY;
    }
    return m_displayImage;
}
