/* The codec plug-in's flat C interface: one decoder type (any file or stream the FFmpeg libraries
 * read, delivered by frame number as 24-bit BGR pictures or as the decoded planes) and one
 * encoder type (frames fed to a child `ffmpeg` process through a named pipe).
 *
 * A handle is the address of a codec object made by Decoder_Create / Encoder_Create and valid until
 * the matching Destroy; the library keeps no table of handles and cannot detect reuse. A null
 * handle gives 0xC0000016 from functions returning a status, null (0) from functions returning a
 * pointer or a buffering position, and nothing from Destroy. Every other result is the codec
 * object's own. Nothing is thrown and no signal is raised across this interface.
 *
 * Threads: no locks are taken here. Distinct handles may be used from distinct threads; calls on
 * one handle must not overlap. Paths and command lines are zero-terminated wide strings. */
#ifndef QX_PLUGIN_PLUGIN_API_H
#define QX_PLUGIN_PLUGIN_API_H

#include <stddef.h>

#include <qx/codec/video_info.h>
#include <qx/export.h>
#include <qx/image/geometry.h>

/* Codec status codes used below: 0xC0000016 null handle or argument. */
#define QX_PLUGIN_NULL_HANDLE ((int)0xC0000016u)
/* 0xC000000C: a record declares fewer bytes than the interface fills in. */
#define QX_PLUGIN_RECORD_TOO_SMALL ((int)0xC000000Cu)

/* A decoded frame as the decoder made it, before any conversion: up to four planes of samples in
 * the stored orientation (the display matrix is not applied). The numbers of pixelFormat and the
 * colour fields are those of the FFmpeg libraries the plug-in was built with (AVPixelFormat,
 * AVColorSpace, AVColorRange, AVColorPrimaries, AVColorTransferCharacteristic,
 * AVChromaLocation), so that a host hands the planes on to FFmpeg as they are; the depth and
 * chroma shifts say the same for hosts that read the samples themselves. */
struct QX_FramePlanes_st {
    int size;  /* set by the caller: sizeof(struct QX_FramePlanes_st) */
    int frame; /* the frame's number */
    int width; /* of the luma plane, in pixels */
    int height;
    int pixelFormat;
    int planeCount;   /* planes in data[] (1 for packed formats) */
    int bitDepth;     /* significant bits per sample (samples of 9 to 16 bits take two bytes) */
    int chromaShiftX; /* log2 of the luma columns per chroma column */
    int chromaShiftY; /* log2 of the luma rows per chroma row */
    int colorSpace;
    int colorRange;
    int colorPrimaries;
    int colorTransfer;
    int chromaLocation;
    const unsigned char* data[4]; /* first row of each plane, top-down */
    int stride[4];                /* bytes from one row of the plane to the next */
};

QX_EXTERN_C_BEGIN

/* ---- Decoder ---------------------------------------------------------------------------------- */

/* A new decoder with its class defaults in the in record (24-bit BGR, sizes 0, frameCount -1), or
 * null when memory is short. The caller owns it and frees it with Decoder_Destroy. */
QX_MOVARA_API void* Decoder_Create(void);
/* Closes whatever is open (threads joined, an index still being built written to its ".idx" file)
 * and frees the decoder. Every pointer obtained from it becomes invalid. */
QX_MOVARA_API void Decoder_Destroy(void* decoder);
/* Opens `path` (a local media file, of any length and never cut, or a network URL such as
 * "rtsp://...") and waits for frame 0. 0 when frame 0 arrived; -1 when the file opened but frame 0
 * did not arrive (the file stays open); else 0xC000xxxx with the player's code in the low 16 bits:
 *   0xC000FFFE no such file          0xC000FFEB the path is a folder
 *   0xC000FFA1 not a regular file (a FIFO, a device, a socket: refused without waiting)
 *   0xC000AC08 the file holds no video stream
 *   0xC000FFFC the file cannot be read as media, or gave no first frame
 *   0xC000F039 null path              0xC000xxxx other: FFmpeg's AVERROR(errno), e.g. 0xC000FFF3
 *                                     no permission, 0xC000FFDC name too long
 * Closes what was open before; after a failure nothing is open. */
QX_MOVARA_API int Decoder_Load(void* decoder, const wchar_t* path);
/* Sets the in width, height, pixel format and row size, then Decoder_Load; the size is replaced
 * by what the file reports, the pixel format stays. Results as Decoder_Load. */
QX_MOVARA_API int Decoder_Load2(void* decoder, const wchar_t* path, int width, int height, int pixelFormat);
/* Copies the in record (the stored video) and the out record (what the caller receives) into
 * either argument (either may be null). 0; 0xC000000C / 0xC001000C for a record declaring fewer
 * than 52 bytes. */
QX_MOVARA_API int Decoder_GetVideoInfo(void* decoder, struct VideoInfo1_st* in, struct VideoInfo1_st* out);
/* Sets the in layout (before a load) and the out record (a conversion when they differ). The
 * transcoder's flags (0 or positive), or a negative codec status for a refused record. */
QX_MOVARA_API int Decoder_SetVideoInfo(void* decoder, const struct VideoInfo1_st* in, const struct VideoInfo1_st* out);
/* Stores in `clip` the part of the out picture the source covers. Flags & 6 of the conversion
 * (non-zero with an aspect clip or a resize); 0xC0000016 for a null clip. */
QX_MOVARA_API int Decoder_GetVideoOutClip(void* decoder, qx_rect_st* clip);
/* The frame number of the picture last delivered, -1 before the first (not the requested one). */
QX_MOVARA_API int Decoder_GetPosition(void* decoder);
/* Requests frame `index`, clamped to the out range; while the frame index is still being built
 * (the count only the container's claim, or none), clamped to the frames the decoder can reach, so
 * reads are served before the count is known. Returns the clamped position. Requesting the current
 * position does not seek again. */
QX_MOVARA_API int Decoder_SetPosition(void* decoder, int index);
/* While the frame index is still being built, the last frame indexed so far (0 or positive);
 * once the total is known, the frame count negated, which also becomes the out frameCount;
 * 0xC0000002 when nothing is open (before a load, after a failed one): nothing to index. */
QX_MOVARA_API int Decoder_GetBufferingPos(void* decoder);
/* Null: media files have no main header. */
QX_MOVARA_API void* Decoder_GetMainHeader(void* decoder);
/* What the frame index knows of frame `index`: *keyFrame 1 for a key frame, else 0, and *seconds its
 * presentation time after frame 0's (NaN when the file's frames carry no time stamps). 0 when
 * known; 1 when the frame is not indexed (yet); 0xC0000016 for a null handle or pointer. Nothing is
 * written unless 0. */
QX_MOVARA_API int Decoder_GetFrameFacts(void* decoder, int index, int* keyFrame, double* seconds);
/* Where the next Decoder_Load keeps the frame index of the default video stream (read, and written
 * when it grew): `path`, or the media path + ".idx" beside the media for null or an empty path.
 * 0; 0xC0000016 for a null handle. */
QX_MOVARA_API int Decoder_SetIndexFile(void* decoder, const wchar_t* path);
/* The picture of the requested frame (waiting up to a second for it), or the picture last held
 * when it did not arrive (compare Decoder_GetPosition with the request); null before a load or
 * at a negative position. Owned by the decoder; valid until its next GetFrame, SetPosition, Load,
 * Destroy or cached-frame call. */
QX_MOVARA_API void* Decoder_GetFrame(void* decoder);
/* The requested frame as decoded, without a conversion to BGR: the decoder's own planes (waiting
 * up to a second for them, as Decoder_GetFrame does), described in `planes`. The samples are the
 * decoder's, read-only, valid until its next GetFrame, GetFramePlanes, SetPosition, Load or
 * Destroy call. From the first call on, the decoder no longer converts the frames it delivers;
 * a later Decoder_GetFrame converts the frame it is asked for. 0 when `planes` holds the frame
 * asked for; 1 when it did not arrive (nothing written; Decoder_GetPosition tells the frame
 * held) or nothing is loaded; 0xC000000C when planes->size is smaller than the record;
 * 0xC0000016 for a null handle or record. */
QX_MOVARA_API int Decoder_GetFramePlanes(void* decoder, struct QX_FramePlanes_st* planes);
/* Null: media frames have no frame header or footer. */
QX_MOVARA_API void* Decoder_GetFrameHeader(void* decoder);
/* The image of the current frame (the converted image when a conversion is set), or null; same
 * lifetime as Decoder_GetFrame. */
QX_MOVARA_API void* Decoder_GetFrameImage(void* decoder);
QX_MOVARA_API void* Decoder_GetFrameFooter(void* decoder);
/* Decoder_SetPosition(index) followed by Decoder_GetFrame / Decoder_GetFrameImage. */
QX_MOVARA_API void* Decoder_GetCachedFrame(void* decoder, int index);
QX_MOVARA_API void* Decoder_GetCachedFrameImage(void* decoder, int index);

/* ---- Encoder ---------------------------------------------------------------------------------- */

/* A new encoder with its class defaults, or null when memory is short. The caller owns it and
 * frees it with Encoder_Destroy. */
QX_MOVARA_API void* Encoder_Create(void);
/* Ends whatever is open (the child `ffmpeg` gets the end of its input and the settings' finish
 * time, then is stopped; its thread is joined; no dummy frames, no rename) and frees the encoder. */
QX_MOVARA_API void Encoder_Destroy(void* encoder);
/* Starts encoding to `path` with the built-in command line filled from the file record (its size
 * and rate; 24-bit BGR frames, lossless x264); frames handed to AddFrame are described by
 * `source` and converted as needed; either record may be null for the defaults. 0 once the child
 * is connected; 0xC0010016 null path; 0xC0030000 negative file mainHeaderSize; a transcoder status
 * for refused records; -1 / -2 as Encoder_OpenEx. */
QX_MOVARA_API int Encoder_Open(void* encoder, const wchar_t* path, const struct VideoInfo1_st* source,
                               const struct VideoInfo1_st* file);
/* Starts encoding to `path` (made absolute; the child works in its folder) with the host's
 * `ffmpeg` command line, which must hold "-s WxH", "-pix_fmt bgr24" or "-pix_fmt bgra" and, behind
 * that, "-i <input>": the line is split by the Windows quoting rules, the input is replaced by the
 * encoder's pipe and the output path added as an argument of its own. The program is `ffmpeg`
 * beside the host executable, else $QX_FFMPEG (which must then name an executable file), else
 * `ffmpeg` on PATH. 0 once the child is connected; 0xC0010016 null path; -1 a line that lacks one
 * of these, or no pipe; -2 the child could not start (QX_FFMPEG naming no executable file
 * included), ended or did not connect (returns within a bounded time in every case). */
QX_MOVARA_API int Encoder_OpenEx(void* encoder, const wchar_t* path, const wchar_t* commandLine);
/* Appends the dummy frames of the settings file ("<host executable>.ini", [FFmpeg] DummyFrames,
 * 8 by default), ends the child's input, gives the child [FFmpeg] FinishWaitMs (60000 by default)
 * to finish, and moves the output to `path` when it names another file (never replacing one;
 * null: keep the name given to Open). 0; 0xC0000002 nothing open; 0xC003xxxx the child exited
 * with the code xxxx or was stopped (4444); 0xC0020000 + errno the rename failed. `mainHeader` is
 * not used. */
QX_MOVARA_API int Encoder_Save(void* encoder, const wchar_t* path, void* mainHeader);
/* Copies the source record (frames handed to AddFrame) and the file record (frames sent to the
 * child) into either argument (either may be null). 0; 0xC000000C / 0xC001000C short record. */
QX_MOVARA_API int Encoder_GetVideoInfo(void* encoder, struct VideoInfo1_st* source, struct VideoInfo1_st* file);
/* A compressed output has no main header: 0 while the file record asks for none, else
 * 0xC0000002. */
QX_MOVARA_API int Encoder_SetMainHeader(void* encoder, void* mainHeader);
/* Converts `image` (laid out as the source record says; null repeats the previous frame) and
 * writes one whole frame to the child once it has taken the previous one. The bytes written; 0
 * when nothing is open; 0xC00n0000 the conversion failed; 0xC005xxxx the child has gone (errno in
 * the low bits; never a SIGPIPE). `header` and `footer` are not used. */
QX_MOVARA_API int Encoder_AddFrame(void* encoder, void* header, void* image, void* footer);

QX_EXTERN_C_END

#endif
