// Receiving one record into a bitmap object, shared by the handle and socket classes.
#pragma once

#include "bitmap_record.h"

#include <qx/image/bitmap_object.h>

#include <cstdint>

namespace qx::image {

enum class receipt_et {
    taken,       // the pixels were read into the object (pixelBytes tells how many came)
    headerCut,   // fewer than 12 header bytes came
    refused,     // the header describes no bitmap we take; the channel was dropped
    noMemory,    // no buffer for the pixels; the channel was dropped
    cannotTake,  // an attached descriptor of the record's layout: no pixels were read
};

struct record_receipt_st {
    receipt_et outcome;
    std::size_t headerBytes;
    std::int64_t pixelBytes;
    std::int64_t recordBytes;  // of the received header; of the object before the call when cut
};

// Reads one record into `object`, reusing an owned buffer that is large enough; a view or an
// attached descriptor of another layout is replaced by a buffer of the object's own.
record_receipt_st record_receiveInto(record_channel_it& channel, qx_bitmap_ct& object);

// What both forms return for a receipt that read no pixels because the record was refused, found
// no memory or cannot be taken (QX_BMP_IPC_REFUSED, QX_IMG_ERR_NOMEM, 12); 0 for a cut header and
// for pixels taken, whose results each form gives in its own terms.
int record_refusal(const record_receipt_st& receipt);

}  // namespace qx::image
