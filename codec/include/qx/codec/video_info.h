/* The description of a video stream shared by every codec object, and the frame layout it implies:
 * a frame is its frame header, its image (bytePerLine x height bytes, rows top-down) and its frame
 * footer, back to back; a frame-store file is a main header followed by such frames.
 * The record is stored and exchanged byte for byte: 14 little-endian 4-byte fields, 56 bytes. */
#ifndef QX_CODEC_VIDEO_INFO_H
#define QX_CODEC_VIDEO_INFO_H

#include <stddef.h>
#include <stdint.h>

/* Bytes of a record that a reader accepts: all fields but frameRate. */
#define QX_VIDEO_INFO_MIN_SIZE 52u

typedef struct VideoInfo1_st {
    uint32_t size;           /* bytes of the record: 56; accepted from QX_VIDEO_INFO_MIN_SIZE on */
    int32_t width;           /* pixels per row */
    int32_t height;          /* rows */
    int32_t pixelFormat;     /* one of the four QX_PXF_ codes of qx/image/bitmap.h */
    int32_t rotateFlip;      /* orientation of the stored picture, a rotate/flip code 0..7 */
    int32_t bytePerLine;     /* bytes per image row; 0 = derived from width and pixelFormat */
    int32_t mainHeaderSize;  /* bytes in front of the first frame of a file; negative = not given */
    int32_t frameHeaderSize; /* bytes in front of the image of every frame; negative = not given */
    int32_t frameFooterSize; /* bytes behind the image of every frame; negative = not given */
    int32_t firstFrame;      /* first frame of the range described */
    int32_t frameCount;      /* frames of the range; negative = not yet known */
    float extentX;           /* picture extents in a unit shared by the in and out records of one */
    float extentY;           /* conversion, for aspect fitting; both > 0 or both 0 (not given) */
    float frameRate;         /* frames per second */
} VideoInfo1_st;

#ifdef __cplusplus
static_assert(sizeof(VideoInfo1_st) == 56, "VideoInfo1_st is a 56-byte file and interface record");
static_assert(offsetof(VideoInfo1_st, frameRate) == QX_VIDEO_INFO_MIN_SIZE,
              "a record of the minimum size ends before frameRate");
#else
typedef char qx_video_info_size_check[sizeof(VideoInfo1_st) == 56 ? 1 : -1];
#endif

#endif
