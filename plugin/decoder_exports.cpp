// Decoder_* exports: thin shims over the decoder object's virtual operations.
#include "decoder_ffmpeg.h"

#include <platform/export_guard.h>
#include <qx/plugin/plugin_api.h>

namespace {

using qx::platform::guarded;

// Valid only for a pointer that was a CBaseDecoder* when it became void*, which is why
// Decoder_Create holds its object through the base type.
CBaseDecoder* decoder(void* handle) { return static_cast<CBaseDecoder*>(handle); }

// A null handle is answered before `fn` runs, so the lambdas below use `d` unchecked. Other
// pointer arguments reach the decoder just as the caller gave them.
template <class Fn>
int status(void* handle, Fn&& fn) {
    if (!handle) return QX_PLUGIN_NULL_HANDLE;
    return guarded(QX_PLUGIN_NULL_HANDLE, [&] { return fn(decoder(handle)); });
}

// The counterpart of status() for operations that return a pointer. Null is also an ordinary
// answer, for instance from GetMainHeader, so it does not by itself tell the caller that the
// handle was bad.
template <class Fn>
void* pointer(void* handle, Fn&& fn) {
    if (!handle) return nullptr;
    return guarded<void*>(nullptr, [&] { return fn(decoder(handle)); });
}

}  // namespace

void* Decoder_Create(void) {
    return guarded<void*>(nullptr, [] {
        CBaseDecoder* object = new DecoderFFmpeg;
        object->Initialize();
        return static_cast<void*>(object);
    });
}

void Decoder_Destroy(void* handle) {
    if (!handle) return;
    guarded(0, [&] {
        // Close comes first, while the object is still whole. Deleting through the base pointer
        // reaches ~DecoderFFmpeg because the destructor is virtual.
        decoder(handle)->Close();
        delete decoder(handle);
        return 0;
    });
}

int Decoder_Load(void* handle, const wchar_t* path) {
    return status(handle, [&](CBaseDecoder* d) { return d->Load(path); });
}

int Decoder_Load2(void* handle, const wchar_t* path, int width, int height, int pixelFormat) {
    return status(handle, [&](CBaseDecoder* d) { return d->Load2(path, width, height, pixelFormat); });
}

int Decoder_GetVideoInfo(void* handle, VideoInfo1_st* in, VideoInfo1_st* out) {
    return status(handle, [&](CBaseDecoder* d) { return d->GetVideoInfo(in, out); });
}

int Decoder_SetVideoInfo(void* handle, const VideoInfo1_st* in, const VideoInfo1_st* out) {
    return status(handle, [&](CBaseDecoder* d) { return d->SetVideoInfo(in, out); });
}

int Decoder_GetVideoOutClip(void* handle, qx_rect_st* clip) {
    return status(handle, [&](CBaseDecoder* d) { return d->GetVideoOutClip(clip); });
}

// Lags behind Decoder_SetPosition: after a load that delivered frame 0, with the index still
// growing, SetPosition(10) returns 10 but this still gives 0 until a frame is fetched.
int Decoder_GetPosition(void* handle) {
    return status(handle, [&](CBaseDecoder* d) { return d->GetPosition(); });
}

int Decoder_SetPosition(void* handle, int index) {
    return status(handle, [&](CBaseDecoder* d) { return d->SetPosition(index); });
}

// The sign carries meaning here: 40 is progress, while -250 says that the index is complete with
// 250 frames. A null handle therefore reads as no progress yet.
int Decoder_GetBufferingPos(void* handle) {
    if (!handle) return 0;
    return guarded(0, [&] { return decoder(handle)->GetBufferingPos(); });
}

int Decoder_GetFrameFacts(void* handle, int index, int* keyFrame, double* seconds) {
    if (!handle || !keyFrame || !seconds) return QX_PLUGIN_NULL_HANDLE;
    return guarded(QX_PLUGIN_NULL_HANDLE, [&] {
        // Every handle of this interface is made by Decoder_Create, which makes a DecoderFFmpeg.
        bool key = false;
        // The flag passes through a local bool because the caller's variable is an int; on a
        // result of 1 `keyFrame` keeps its old value.
        if (!static_cast<DecoderFFmpeg*>(decoder(handle))->FrameFacts(index, &key, seconds)) return 1;
        *keyFrame = key ? 1 : 0;
        return 0;
    });
}

// Call it before the Decoder_Load it is meant for; a file already open is not reopened.
int Decoder_SetIndexFile(void* handle, const wchar_t* path) {
    if (!handle) return QX_PLUGIN_NULL_HANDLE;
    return guarded(QX_PLUGIN_NULL_HANDLE, [&] {
        static_cast<DecoderFFmpeg*>(decoder(handle))->SetIndexFile(path);
        return 0;
    });
}

void* Decoder_GetMainHeader(void* handle) {
    return pointer(handle, [&](CBaseDecoder* d) { return d->GetMainHeader(); });
}

void* Decoder_GetFrame(void* handle) {
    return pointer(handle, [&](CBaseDecoder* d) { return d->GetFrame(); });
}

// The caller must set planes->size beforehand, since it is checked before anything is filled in.
int Decoder_GetFramePlanes(void* handle, QX_FramePlanes_st* planes) {
    if (!handle || !planes) return QX_PLUGIN_NULL_HANDLE;
    return guarded(QX_PLUGIN_NULL_HANDLE,
                   [&] { return static_cast<DecoderFFmpeg*>(decoder(handle))->GetFramePlanes(planes); });
}

void* Decoder_GetFrameHeader(void* handle) {
    return pointer(handle, [&](CBaseDecoder* d) { return d->GetFrameHeader(); });
}

void* Decoder_GetFrameImage(void* handle) {
    return pointer(handle, [&](CBaseDecoder* d) { return d->GetFrameImage(); });
}

void* Decoder_GetFrameFooter(void* handle) {
    return pointer(handle, [&](CBaseDecoder* d) { return d->GetFrameFooter(); });
}

void* Decoder_GetCachedFrame(void* handle, int index) {
    return pointer(handle, [&](CBaseDecoder* d) { return d->GetCachedFrame(index); });
}

void* Decoder_GetCachedFrameImage(void* handle, int index) {
    return pointer(handle, [&](CBaseDecoder* d) { return d->GetCachedFrameImage(index); });
}
