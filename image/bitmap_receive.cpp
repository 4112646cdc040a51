/*
 * Takes one bitmap record from a channel into a bitmap object and reports the outcome as a
 * receipt. The header is read and checked first, then the object is given a fitting buffer, and
 * only then do pixels flow into it. A second function turns the receipts that brought no pixels
 * into return codes.
 */
#include "bitmap_receive.h"

#include <qx/image/bitmap_ipc.h>

namespace qx::image {

record_receipt_st record_receiveInto(record_channel_it& channel, qx_bitmap_ct& object) {
    // The object's record size is noted before anything changes it, since a cut header is reported
    // against that size.
    record_receipt_st receipt {receipt_et::taken, 0, 0, record_size32(&object)};
    record_header_st header {};
    receipt.headerBytes = record_readHeader(channel, header);
    if (receipt.headerBytes != kRecordHeaderBytes) {
        receipt.outcome = receipt_et::headerCut;
        return receipt;
    }
    record_layout_st layout {};
    if (!record_acceptable(header, layout)) {
        channel.drop();
        receipt.outcome = receipt_et::refused;
        return receipt;
    }
    receipt.recordBytes = layout.recordBytes;
    const bool sameLayout =
        header.width == object.width && header.height == object.height && header.bitPerPixel == object.bitPerPixel;
    if (sameLayout && object.IsAllocated() < 0 && layout.pixelBytes > 0) {
        receipt.outcome = receipt_et::cannotTake;
        return receipt;
    }
    // An owned buffer of the same layout keeps its line length, even with fill: 5 pixels at 24
    // bits may stay at 16 bytes per line, where Allocate with align 1 would make it 15.
    if (!(sameLayout && object.IsAllocated() > 0)) {
        // align 1: rows without fill, as they come; an owned buffer that is large enough stays.
        if (object.Allocate(header.width, header.height, header.bitPerPixel, 1, nullptr) < 0) {
            channel.drop();
            receipt.outcome = receipt_et::noMemory;
            return receipt;
        }
    }
    if (layout.pixelBytes == 0) {
        // Allocate leaves nothing of an empty image's dimensions, so they are put back here with a
        // null data pointer.
        object.SetInfo(header.width, header.height, header.bitPerPixel, static_cast<int>(layout.rowBytes), nullptr);
        return receipt;
    }
    receipt.pixelBytes = record_readPixels(channel, object, layout);
    return receipt;
}

int record_refusal(const record_receipt_st& receipt) {
    switch (receipt.outcome) {
        case receipt_et::refused: return QX_BMP_IPC_REFUSED;
        case receipt_et::noMemory: return QX_IMG_ERR_NOMEM;
        // A positive result, which sets this outcome apart from the negative counts of missing
        // bytes.
        case receipt_et::cannotTake: return kRecordHeaderBytes;
        case receipt_et::headerCut:
        case receipt_et::taken: break;
    }
    return 0;
}

}  // namespace qx::image
