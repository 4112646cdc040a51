// Checking and completing VideoInfo1_st records, shared by the transcoder and the codec classes.
#include <qx/codec/transcoder.h>

#include "record_rules.h"

namespace {

// CheckVideoInfo's refusals.
constexpr int kNullRecord = -1;
constexpr int kNoSize = -2;               // width or height below 1
constexpr int kFormatRefused = -3;        // a pixel format the transcoder does not take
constexpr int kRecordTooShort = -10;      // size below QX_VIDEO_INFO_MIN_SIZE
constexpr int kOrientationRefused = -11;  // rotateFlip outside 0..7

// Both extents given (> 0) or both not given (0); a NaN is neither.
bool extents_consistent(const VideoInfo1_st& info) {
    return (info.extentX > 0.0f && info.extentY > 0.0f) || (info.extentX == 0.0f && info.extentY == 0.0f);
}

}  // namespace

int Transcoder_ct::CheckVideoInfo(const VideoInfo1_st* info) {
    if (!info) return kNullRecord;
    if (info->size < QX_VIDEO_INFO_MIN_SIZE) return kRecordTooShort;
    if (info->width < 1 || info->height < 1) return kNoSize;
    if (!qx::codec::format_accepted(info->pixelFormat)) return kFormatRefused;
    if (info->rotateFlip < 0 || info->rotateFlip > 7) return kOrientationRefused;
    return (info->bytePerLine == 0 ? 1 : 0) + (extents_consistent(*info) ? 0 : 1);
}

void Transcoder_ct::ValidateVideoInfo(VideoInfo1_st& info) {
    info.size = sizeof(VideoInfo1_st);
    if (info.bytePerLine < 1) info.bytePerLine = qx::codec::row_four(info.width, info.pixelFormat);
    if (!extents_consistent(info)) {
        info.extentX = 0.0f;
        info.extentY = 0.0f;
    }
}
