// The pixels of a frame as the appearance tracker reads them: 8-bit grey, 24-bit B G R or 32-bit
// B G R A rows in place; other depths are converted once per frame into a 24-bit copy.
#pragma once

#include <qx/image/bitmap_object.h>

#include <cstdint>

namespace qx::tracker {

struct FrameView {
    const uint8_t* data = nullptr;
    int64_t stride = 0;
    int width = 0, height = 0;
    int bytesPerPixel = 0;  // 1 (grey), 3 (B G R) or 4 (B G R A)
};

// Owns the converted copy. Used by the thread of the tracker that holds it; no locks.
class FrameReader {
public:
    // A view of src (verified); 0, or the negative status of the conversion. The view stays valid
    // while src and this reader are unchanged.
    int read(const qx_bitmap_st& src, FrameView* out);

private:
    qx_bitmap_ct converted_;
};

}  // namespace qx::tracker
