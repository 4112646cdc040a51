// Whether a codec's frames go through its transcoder.
#pragma once

#include <qx/codec/transcoder.h>

// True when a conversion flag is set or only the row sizes of the in and out records differ (the
// rows are then re-laid), as the codec framework decides.
inline bool transcoder_converts(const Transcoder_ct& transcoder) {
    return (transcoder.GetTxFlags() & (TX_ROTATE | TX_CLIP | TX_RESIZE | TX_CONVERT)) != 0 ||
           transcoder.GetVideoInInfo().bytePerLine != transcoder.GetVideoOutInfo().bytePerLine;
}
