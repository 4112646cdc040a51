// Encoder_* exports: thin shims over the encoder object's virtual operations.
#include "encoder_ffmpeg.h"

#include <qx/plugin/plugin_api.h>

#include <platform/export_guard.h>

namespace {

using qx::platform::guarded;

// Encoder_Create converts to void* from CBaseEncoder*, and this cast relies on exactly that.
CBaseEncoder* encoder(void* handle) { return static_cast<CBaseEncoder*>(handle); }

// Only the handle is checked here; paths, records and images go to the encoder as they came.
template <class Fn>
int forward(void* handle, Fn&& fn) {
    if (!handle) return QX_PLUGIN_NULL_HANDLE;
    return guarded(QX_PLUGIN_NULL_HANDLE, [&] { return fn(encoder(handle)); });
}

}  // namespace

void* Encoder_Create(void) {
    return guarded<void*>(nullptr, [] {
        CBaseEncoder* object = new EncoderFFmpeg;
        object->Initialize();
        return static_cast<void*>(object);
    });
}

void Encoder_Destroy(void* handle) {
    if (!handle) return;
    guarded(0, [&] {
        // Can block: closing waits for the child to take its last frame and to finish.
        encoder(handle)->Close();
        delete encoder(handle);
        return 0;
    });
}

int Encoder_Open(void* handle, const wchar_t* path, const VideoInfo1_st* source, const VideoInfo1_st* file) {
    return forward(handle, [&](CBaseEncoder* e) { return e->Open(path, source, file); });
}

int Encoder_OpenEx(void* handle, const wchar_t* path, const wchar_t* commandLine) {
    return forward(handle, [&](CBaseEncoder* e) { return e->OpenEx(path, commandLine); });
}

// Ends the encoding even with a null `path`, which leaves the file under the name it was opened
// with. Another path renames the finished file and does not replace an existing one.
int Encoder_Save(void* handle, const wchar_t* path, void* mainHeader) {
    return forward(handle, [&](CBaseEncoder* e) { return e->Save(path, mainHeader); });
}

int Encoder_GetVideoInfo(void* handle, VideoInfo1_st* source, VideoInfo1_st* file) {
    return forward(handle, [&](CBaseEncoder* e) { return e->GetVideoInfo(source, file); });
}

int Encoder_SetMainHeader(void* handle, void* mainHeader) {
    return forward(handle, [&](CBaseEncoder* e) { return e->SetMainHeader(mainHeader); });
}

// A null `image` sends the previous picture again, or black before the first. The result is the
// number of bytes sent, or 0 when no child is connected.
int Encoder_AddFrame(void* handle, void* header, void* image, void* footer) {
    return forward(handle, [&](CBaseEncoder* e) { return e->AddFrame(header, image, footer); });
}
