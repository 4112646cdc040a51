// qx_bitmap_ct: ownership states (owning, view, attached) over one descriptor.
#include <qx/image/bitmap_object.h>

#include <climits>
#include <cstring>

#include "bitmap_internal.h"

using namespace qx::image;

namespace {

void zero(qx_bitmap_st* bmp) { *bmp = {}; }

}  // namespace

// The sign of allocated carries the ownership state: above 0 it is the capacity in bytes of an
// owned buffer, 0 means a view or an empty object, and -1 means attached.
qx_bitmap_ct::qx_bitmap_ct() : qx_bitmap_st{}, allocated(0) {}

// Copying does not duplicate pixels: the new object is a view, so the source's memory must outlive
// it.
qx_bitmap_ct::qx_bitmap_ct(const qx_bitmap_ct& other) : qx_bitmap_st{}, allocated(0) { view(&other); }

qx_bitmap_ct::qx_bitmap_ct(const qx_bitmap_st* src) : qx_bitmap_st{}, allocated(0) { view(src); }

qx_bitmap_ct::qx_bitmap_ct(const qx_bitmap_st* src, const qx_rect_st* rect) : qx_bitmap_st{}, allocated(0) {
    SetClip(src, rect);
}

// The buffer changes hands together with its ownership state. The source is cleared so that its
// destructor has nothing to release.
qx_bitmap_ct::qx_bitmap_ct(qx_bitmap_ct&& other) noexcept : qx_bitmap_st(other), allocated(other.allocated) {
    zero(&other);
    other.allocated = 0;
}

qx_bitmap_ct& qx_bitmap_ct::operator=(qx_bitmap_ct&& other) noexcept {
    // Without this test, moving an object onto itself would free its buffer first.
    if (&other != this) {
        Free();
        *static_cast<qx_bitmap_st*>(this) = other;
        allocated = other.allocated;
        zero(&other);
        other.allocated = 0;
    }
    return *this;
}

qx_bitmap_ct::~qx_bitmap_ct() { releaseOwn(); }

void qx_bitmap_ct::operator=(const qx_bitmap_st* src) { SetInfo(src); }

qx_bitmap_ct& qx_bitmap_ct::operator=(const qx_bitmap_ct& other) {
    // Assigning makes a view, as the copy constructor does. Self-assignment has to be skipped, or
    // an owner would free its buffer and then view it.
    if (&other != this) SetInfo(&other);
    return *this;
}

qx_pixelFormat_et qx_bitmap_ct::GetPixelFormat() const {
    if (bitPerPixel == 8) return QX_PXF_8bppGray;
    if (bitPerPixel == 24) return QX_PXF_24bppRGB;
    if (bitPerPixel == 32) return QX_PXF_32bppARGB;
    // All word depths from 9 to 16 share one format, so the exact depth must be read from
    // bitPerPixel.
    if (bitPerPixel >= 9 && bitPerPixel <= 16) return QX_PXF_16bppGray;
    return QX_PXF_Undefined;
}

// Does not touch allocated or release anything, so callers must already be in the view state.
// dataEnd is recomputed rather than copied.
void qx_bitmap_ct::view(const qx_bitmap_st* src) {
    if (!src) {
        zero(this);
        return;
    }
    const qx_bitmap_st s = *src;  // src may be this object
    QX_BMP_SetInfo(this, s.width, s.height, s.bitPerPixel, s.bytePerLine, s.data);
}

int qx_bitmap_ct::SetInfo(const qx_bitmap_st* src) {
    // The copy is taken before Free, which can clear the very descriptor src points to. A null src
    // leaves an empty object.
    const qx_bitmap_st s = src ? *src : qx_bitmap_st{};
    Free();
    view(&s);
    return 0;
}

int qx_bitmap_ct::SetInfo(int width, int height, int bitPerPixel, int bytePerLine, unsigned char* data) {
    Free();
    QX_BMP_SetInfo(this, width, height, bitPerPixel, bytePerLine, data);
    return 0;
}

int qx_bitmap_ct::SetInfo2(int width, int height, int pixelFormat, int align, unsigned char* data) {
    Free();
    QX_BMP_SetInfo2(this, width, height, pixelFormat, align, data);
    return 0;
}

// The clip is a view into the source's memory. It keeps the source's line length, so stepping from
// row to row still works although the width is smaller.
int qx_bitmap_ct::SetClip(const qx_bitmap_st* src, const qx_rect_st* rect) {
    if (!src || !rect) return QX_IMG_ERR_NULL;
    const qx_bitmap_st s = *src;
    qx_rect_st r{0, 0, s.width, s.height};
    qx_clipRect(&r, rect);
    // The byte position of the clip's top left pixel: with 16-byte lines at 24 bits, x = 2 and y =
    // 1 give 16 + 6 = 22. An offset outside the source's data leaves a null pointer.
    const int64_t offset = static_cast<int64_t>(r.y) * s.bytePerLine + static_cast<int64_t>(r.x) * bytesPerPixel(s.bitPerPixel);
    uint8_t* p = offset >= 0 && offset < s.dataEnd - s.data ? s.data + offset : nullptr;
    Free();
    QX_BMP_SetInfo(this, r.width, r.height, s.bitPerPixel, s.bytePerLine, p);
    return 0;
}

int qx_bitmap_ct::ChangeBuffer(unsigned char* newData) {
    Free();
    // Free leaves a view's size and line length alone, so the new memory is then seen with the
    // same geometry.
    QX_BMP_SetData(this, newData);
    return 0;
}

// Reuses an owned buffer whenever its capacity suffices. An owner of 4000 bytes asked for 10 x 10
// at 8 bits with align 4 needs 12 * 10 = 120 bytes, so the buffer stays and allocated remains
// 4000. The result is the capacity, 0 for an empty image, or a negative code.
int qx_bitmap_ct::Allocate(int width, int height, int bitPerPixel, int align, unsigned char* init) {
    const int64_t line = lineLength(bitPerPixel, width, align);
    // line * height is evaluated only after both factors are known to be within int range, so it
    // cannot overflow.
    if (line < 0 || line > INT_MAX || height < 0 || line * height > INT_MAX) {
        Free();
        return QX_IMG_ERR_SIZE;
    }
    const bool same = allocated > 0 && width == this->width && height == this->height && line == bytePerLine;
    if (same) {
        this->bitPerPixel = bitPerPixel;  // same buffer and lines; the depth asked for still counts
    } else {
        // A view's memory is never reused for new dimensions: the view is dropped.
        if (allocated == 0) zero(this);
        // Attached memory is let go without being freed. allocated is then 0, so any request with
        // pixels goes on to a new allocation.
        if (allocated < 0) Free();
        const int size = static_cast<int>(line * height);
        this->width = width;
        this->height = height;
        this->bitPerPixel = bitPerPixel;
        bytePerLine = static_cast<int>(line);
        if (size == 0) {
            // An empty image clears the whole descriptor, including the width and height just
            // stored.
            Free();
            zero(this);
        } else if (size <= allocated) {
            updateEnd(this);
        } else {
            // Needed before allocating: QX_BMP_Alloc would otherwise find a buffer with the
            // dimensions stored above and return 0 without enlarging it.
            Free();
            const int result = AllocBitmap(width, height, bitPerPixel, align);
            if (result < 0) {
                zero(this);
                return result;
            }
            allocated = result;
        }
    }
    // The image's own bytes: a reused larger buffer must not make the copy read past the caller's block.
    if (allocated > 0 && init) std::memcpy(data, init, static_cast<size_t>(bytePerLine) * static_cast<size_t>(height));
    // For a reused buffer this can be larger than the image's bytes.
    return allocated;
}

int qx_bitmap_ct::Clear(int value) { return QX_BMP_Clear(this, static_cast<uint32_t>(value)); }

int qx_bitmap_ct::Attach(const qx_bitmap_st* src) {
    const qx_bitmap_st s = src ? *src : qx_bitmap_st{};
    Free();
    *static_cast<qx_bitmap_st*>(this) = s;
    allocated = s.data ? -1 : 0;
    return 0;
}

// The object stays usable as a view of the same memory. The returned former state tells the caller
// what was handed over: above 0 means a buffer that the caller must now free.
int qx_bitmap_ct::Detach(qx_bitmap_st* out) {
    if (!out) return QX_IMG_ERR_NULL;
    QX_BMP_SetInfo(out, width, height, bitPerPixel, bytePerLine, data);
    const int former = allocated;
    allocated = 0;
    return former;
}

// Owned memory is freed and an attached descriptor is cleared, but a view keeps its fields.
// Methods that need an empty object must clear a view themselves.
void qx_bitmap_ct::Free() {
    if (allocated > 0) FreeBitmap();
    if (allocated < 0) zero(this);
    allocated = 0;
}

int qx_bitmap_ct::AllocBitmap(int width, int height, int bitPerPixel, int align) {
    return QX_BMP_Alloc(this, width, height, bitPerPixel, align);
}

void qx_bitmap_ct::FreeBitmap() { releaseOwn(); }

void qx_bitmap_ct::releaseOwn() {
    if (allocated > 0) QX_BMP_Free(this);
    else if (allocated < 0) zero(this);
    allocated = 0;
}
